/*
 * Creates workbooks that always live in a shared_ptr and saves them as BIFF8. Only the class can
 * make the construction key, so shared_from_this is valid for the sheet handles. SaveAs rejects
 * blank names and unknown formats before writing. It turns any exception raised while saving into
 * the failure code.
 */
#include "workbook/workbook.h"

#include <exception>

#include "workbook/range_format.h"
#include "workbook/workbook_writer.h"

namespace xls {

namespace {

bool IsBlankName(const std::string& name) {
    return name.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

}  // namespace

IXLSWorkBook TXLSWorkbook::Create(std::shared_ptr<const SystemColors> system,
                                  std::shared_ptr<const RegionalFormats> regional) {
    return std::make_shared<TXLSWorkbook>(ConstructionKey{}, std::move(system), std::move(regional));
}

IXLSWorkBook CreateWorkbook(std::shared_ptr<const SystemColors> system,
                            std::shared_ptr<const RegionalFormats> regional) {
    return TXLSWorkbook::Create(std::move(system), std::move(regional));
}

// Initialisers run in member declaration order. So colors_ exists before xfs_ takes a reference to
// it, and the tables exist before sheets_ is built.
TXLSWorkbook::TXLSWorkbook(ConstructionKey, std::shared_ptr<const SystemColors> system,
                           std::shared_ptr<const RegionalFormats> regional)
    : colors_(std::make_unique<TXLSColorManager>(std::move(system))),
      xfs_(std::make_unique<TXLSStyleXFs>(*colors_, std::move(regional))),
      strings_(std::make_unique<TXLSStringTable>()),
      format_cache_(std::make_unique<TXLSFormatCache>()),
      sheets_(std::make_unique<TXLSWorksheets>(*this)) {}

TXLSWorkbook::~TXLSWorkbook() = default;

IXLSWorkSheets TXLSWorkbook::Worksheets() { return IXLSWorkSheets(shared_from_this(), sheets_.get()); }

IXLSWorksheet TXLSWorkbook::ActiveSheet() { return sheets_->ActiveSheet(); }

int TXLSWorkbook::SaveAs(const std::string& file_name) { return SaveAs(file_name, default_save_format_); }

int TXLSWorkbook::SaveAs(const std::string& file_name, int format) {
    if (IsBlankName(file_name)) return SaveResultCode(SaveResult::kFailed);
    if (format != kSaveFormatBiff8) return SaveResultCode(SaveResult::kFailed);
    SaveResult result = SaveResult::kFailed;
    // Idle() reads false for the whole save, including while the writers read the workbook.
    idle_ = false;
    try {
        result = SaveBiff8(*this, file_name);
    } catch (const std::exception&) {
        // Saving reports its outcome as a number and raises nothing.
        result = SaveResult::kFailed;
    }
    idle_ = true;
    // Only kNotCreatable keeps the previous name. A save that created the file and then failed
    // still records this name.
    if (result != SaveResult::kNotCreatable) last_file_name_ = file_name;
    return SaveResultCode(result);
}

}  // namespace xls
