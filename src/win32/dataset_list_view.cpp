/*
 * Shows a ui::DatasetRows as a virtual report list view. The control keeps only a row count, and
 * the text of each visible cell is fetched in OnNotify when the list sends LVN_GETDISPINFOW. Sync
 * rebuilds the columns and the count only when rows_.Sync() reports a change. Each column is sized
 * from its title and the first rows, measured in the list's own font.
 */
#include "win32/dataset_list_view.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>

#include "win32/dpi_scale.h"
#include "win32/wide_text.h"

namespace velora::win32 {
namespace {

// Measuring at most 50 rows keeps the cost of sizing columns the same however many rows the query
// has.
constexpr int kSampledRows = 50;
constexpr int kMinColumnWidth = 40;
constexpr int kMaxColumnWidth = 300;

// Left alignment, and any value not listed, maps to LVCFMT_LEFT.
int Format(vdb::Alignment alignment) {
    switch (alignment) {
        case vdb::Alignment::kRight:
            return LVCFMT_RIGHT;
        case vdb::Alignment::kCenter:
            return LVCFMT_CENTER;
        case vdb::Alignment::kLeft:
            break;
    }
    return LVCFMT_LEFT;
}

// Measures in whatever font is selected into dc; ReadColumns selects the list's font before
// FittedWidth calls this.
int TextWidth(HDC dc, const std::string& text) {
    const std::wstring wide = Wide(text);
    SIZE size{};
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    return size.cx;
}

}  // namespace

DatasetListView::DatasetListView(HWND parent, int id, vdb::Dataset* dataset, RECT bounds) : rows_(dataset) {
    list_ = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS | LVS_REPORT |
                                LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                            bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
                            parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                            GetModuleHandleW(nullptr), nullptr);
    ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER);
}

void DatasetListView::Sync() {
    if (!rows_.Sync()) return;
    ReadColumns();
}

void DatasetListView::ReadColumns() {
    // Redraw is off while the columns are deleted and added again, so the list never paints
    // half-built.
    SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
    // Deleting column 0 until it fails removes every column, whatever their number.
    while (ListView_DeleteColumn(list_, 0)) {
    }
    const std::int64_t count = rows_.RowCount();
    // The count is capped at INT_MAX because the list's item indices are int.
    ListView_SetItemCountEx(list_, static_cast<int>(std::min<std::int64_t>(count, INT_MAX)), 0);
    HDC dc = GetDC(list_);
    // The list's own font is selected, so measured widths match the drawn text. The old font is
    // restored before ReleaseDC.
    HGDIOBJ old_font = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(list_, WM_GETFONT, 0, 0)));
    const auto& columns = rows_.Columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        std::wstring title = Wide(columns[i].title);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.fmt = Format(columns[i].alignment);
        column.cx = FittedWidth(dc, i);
        column.pszText = title.data();
        ListView_InsertColumn(list_, static_cast<int>(i), &column);
    }
    SelectObject(dc, old_font);
    ReleaseDC(list_, dc);
    // A freshly opened result stands on its first record.
    if (count > 0)
        ListView_SetItemState(list_, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list_, nullptr, TRUE);
}

// As wide as the title and the first rows need, within reason; the
// operator can still drag any column.
int DatasetListView::FittedWidth(HDC dc, std::size_t column) {
    int width = TextWidth(dc, rows_.Columns()[column].title);
    const std::int64_t sample = std::min<std::int64_t>(rows_.RowCount(), kSampledRows);
    for (std::int64_t row = 0; row < sample; ++row) {
        const auto& texts = rows_.Row(row);
        if (column < texts.size()) width = std::max(width, TextWidth(dc, texts[column]));
    }
    const DpiScale scale;
    // At 96 DPI, a title 50 pixels wide with a widest cell of 70 gives 70 + 16 = 86. A 400-pixel
    // cell is clamped to 300, and an empty column widens to 40.
    return std::clamp(width + scale(16), scale(kMinColumnWidth), scale(kMaxColumnWidth));
}

bool DatasetListView::OnNotify(NMHDR* header) {
    if (header->hwndFrom != list_) return false;
    // Other notifications from the list are still claimed with true, so the parent does no more
    // with them.
    if (header->code != LVN_GETDISPINFOW) return true;
    auto& info = *reinterpret_cast<NMLVDISPINFOW*>(header);
    if (!(info.item.mask & LVIF_TEXT)) return true;
    const auto& texts = rows_.Row(info.item.iItem);
    const auto column = static_cast<std::size_t>(info.item.iSubItem);
    // lstrcpynW copies at most cchTextMax characters, including the terminating NUL, into the
    // list's buffer. A row shorter than the column count shows an empty cell.
    cell_ = column < texts.size() ? Wide(texts[column]) : std::wstring();
    lstrcpynW(info.item.pszText, cell_.c_str(), info.item.cchTextMax);
    return true;
}

}  // namespace velora::win32
