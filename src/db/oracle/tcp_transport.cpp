#include "db/oracle/tcp_transport.h"

#include "db/oracle/errors.h"

namespace vdb::oracle {

}  // namespace vdb::oracle
