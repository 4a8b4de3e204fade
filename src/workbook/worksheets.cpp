#include "workbook/worksheets.h"

#include <algorithm>
#include <string>

#include "workbook/workbook.h"
#include "workbook/xls_error.h"

namespace xls {

namespace {

constexpr std::size_t kMaxSheetNameLength = 31;
constexpr std::u16string_view kForbiddenNameCharacters = u"[]:*?/\\";

std::u16string NumberText(std::int64_t number) {
    const std::string digits = std::to_string(number);
    return std::u16string(digits.begin(), digits.end());
}

// Spreadsheet programs refuse two sheet names that differ only in letter
// case. Folds the letters of ASCII, Latin-1, Greek and Cyrillic, the
// scripts whose case pairs sit at fixed distances.
char16_t FoldCase(char16_t c) {
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<char16_t>(c + 0x20);
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return static_cast<char16_t>(c + 0x20);  // Greek capitals
    if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 0x20);                // Cyrillic capitals
    if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 0x50);  // Cyrillic capitals with marks
    return c;
}

bool SameNameIgnoringCase(std::u16string_view a, std::u16string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char16_t x, char16_t y) { return FoldCase(x) == FoldCase(y); });
}

}  // namespace

TXLSWorksheets::TXLSWorksheets(TXLSWorkbook& workbook) : workbook_(workbook) {}

TXLSWorksheets::~TXLSWorksheets() = default;

bool TXLSWorksheets::IsValidName(std::u16string_view name, const TXLSWorksheet* except) const {
    // An empty name is refused as well: the file format has no room for it.
    if (name.empty() || name.size() > kMaxSheetNameLength) return false;
    if (name.find_first_of(kForbiddenNameCharacters) != std::u16string_view::npos) return false;
    return std::none_of(sheets_.begin(), sheets_.end(), [&](const auto& sheet) {
        return sheet.get() != except && SameNameIgnoringCase(sheet->Name(), name);
    });
}

IXLSWorksheet TXLSWorksheets::Add() {
    std::int64_t number = Count() + 1;
    std::u16string name = workbook_.BaseSheetName() + NumberText(number);
    while (!IsValidName(name, nullptr)) name = workbook_.BaseSheetName() + NumberText(++number);

    sheets_.push_back(
        std::make_unique<TXLSWorksheet>(workbook_, Count() + 1, ++creation_counter_, std::move(name)));
    TXLSWorksheet& sheet = *sheets_.back();
    if (active_ == nullptr) {
        active_ = &sheet;
        sheet.SetSelected(true);
    }
    return sheet.Handle();
}

IXLSWorksheet TXLSWorksheets::Item(std::int32_t position) {
    if (position < 1 || position > Count()) throw XLSError("Invalid worksheet index");
    return At(position).Handle();
}

IXLSWorksheet TXLSWorksheets::ActiveSheet() { return active_ != nullptr ? active_->Handle() : nullptr; }

std::int32_t TXLSWorksheets::ActiveIndex() const { return active_ != nullptr ? active_->Index() : 0; }

void TXLSWorksheets::SetActive(TXLSWorksheet& sheet) {
    if (&sheet.Workbook() == &workbook_) active_ = &sheet;
}

}  // namespace xls
