#pragma once

#include <windows.h>

#include <string>

#include "ui/dataset_rows.h"

namespace velora::win32 {

// The preview grid: a virtual report list view (LVS_OWNERDATA) over the
// open query. The list asks for the texts of the rows it shows and nothing
// is copied beforehand (ui::DatasetRows reads them on demand), so a million
// records show at once.
class DatasetListView {
public:
    DatasetListView(HWND parent, int id, vdb::Dataset* dataset, RECT bounds);

    HWND Handle() const { return list_; }
    // After the query opened or closed: columns and row count follow it.
    void Sync();
    void SetFrozen(bool frozen) { rows_.SetFrozen(frozen); }
    // The parent hands on WM_NOTIFY from the list; true when it was the list's.
    bool OnNotify(NMHDR* header);

private:
    void ReadColumns();
    int FittedWidth(HDC dc, std::size_t column);

    HWND list_;
    ui::DatasetRows rows_;
    std::wstring cell_;  // the text handed to the list last
};

}  // namespace velora::win32
