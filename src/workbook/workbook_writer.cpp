#include "workbook/workbook_writer.h"

namespace xls {

// Placeholder until the stream writer lands: nothing is written.
int SaveBiff8(TXLSWorkbook&, const std::string&) { return kSaveFailed; }

}  // namespace xls
