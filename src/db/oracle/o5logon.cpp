#include "db/oracle/o5logon.h"

#include "db/oracle/errors.h"

namespace vdb::oracle {

}  // namespace vdb::oracle
