#include "db/oracle/ttc_writer.h"

#include "db/oracle/errors.h"

namespace vdb::oracle {

}  // namespace vdb::oracle
