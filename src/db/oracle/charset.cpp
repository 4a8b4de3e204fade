#include "db/oracle/charset.h"

#include "db/oracle/errors.h"

namespace vdb::oracle {

}  // namespace vdb::oracle
