#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "workbook/worksheet.h"

namespace xls {

class TXLSWorkbook;
class TXLSWorksheets;

// Handle to the collection; shares the workbook's life.
using IXLSWorkSheets = std::shared_ptr<TXLSWorksheets>;

// The workbook's worksheets in tab order, addressed by 1-based position.
class TXLSWorksheets {
public:
    explicit TXLSWorksheets(TXLSWorkbook& workbook);
    ~TXLSWorksheets();
    TXLSWorksheets(const TXLSWorksheets&) = delete;
    TXLSWorksheets& operator=(const TXLSWorksheets&) = delete;

    // Appends a sheet named "Sheet" + (Count() + 1), the number raised until
    // the name is free. The first sheet becomes active and selected.
    IXLSWorksheet Add();
    std::int32_t Count() const { return static_cast<std::int32_t>(sheets_.size()); }
    // 1-based; raises "Invalid worksheet index" outside 1..Count().
    IXLSWorksheet Item(std::int32_t position);

    // Without handles (1-based, unchecked), for the writer's loops.
    TXLSWorksheet& At(std::int32_t position) { return *sheets_[static_cast<std::size_t>(position - 1)]; }
    const TXLSWorksheet& At(std::int32_t position) const {
        return *sheets_[static_cast<std::size_t>(position - 1)];
    }

    // The active sheet, null while there is none.
    IXLSWorksheet ActiveSheet();
    TXLSWorksheet* Active() const { return active_; }
    // 1-based position of the active sheet; 0 when none.
    std::int32_t ActiveIndex() const;
    // Makes `sheet` (a sheet of this collection) the active one.
    void SetActive(TXLSWorksheet& sheet);

    // Creation numbers handed out so far (the next sheet gets this + 1).
    std::int32_t CreationCounter() const { return creation_counter_; }

    // At most 31 characters, none of [ ] : * ? / \, not empty, and unlike the
    // name of every sheet other than `except` (exact comparison).
    bool IsValidName(std::u16string_view name, const TXLSWorksheet* except) const;

    TXLSWorkbook& Workbook() const { return workbook_; }

private:
    TXLSWorkbook& workbook_;
    std::vector<std::unique_ptr<TXLSWorksheet>> sheets_;
    TXLSWorksheet* active_ = nullptr;
    std::int32_t creation_counter_ = 0;
};

}  // namespace xls
