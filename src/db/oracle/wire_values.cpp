#include "db/oracle/wire_values.h"

#include "db/oracle/errors.h"

namespace vdb::oracle {

}  // namespace vdb::oracle
