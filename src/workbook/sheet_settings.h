#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xls {

// The last row and column the binary file format can hold (0-based). The
// model goes beyond them; the writer leaves out what lies beyond.
inline constexpr std::int32_t kLastFileRow = 0xFFFF;
inline constexpr std::int32_t kLastFileColumn = 0xFF;

// A rectangle of 0-based cell positions, first <= last.
struct TXLSCellArea {
    std::int32_t first_row = 0;
    std::int32_t first_column = 0;
    std::int32_t last_row = 0;
    std::int32_t last_column = 0;

    std::int64_t Positions() const {
        return std::int64_t{last_row - first_row + 1} * (last_column - first_column + 1);
    }
    friend bool operator==(const TXLSCellArea&, const TXLSCellArea&) = default;
};

// Sheet visibility as the file stores it.
inline constexpr std::uint8_t kSheetVisible = 0;
inline constexpr std::uint8_t kSheetHidden = 1;
inline constexpr std::uint8_t kSheetVeryHidden = 2;

// The three parts of a page header or footer.
struct TXLSHeaderFooter {
    std::u16string left;
    std::u16string center;
    std::u16string right;
};

// Printing settings of a sheet. Margins are in inches.
struct TXLSPageSetup {
    std::uint16_t paper_size = 0;
    std::uint16_t scale = 100;
    std::uint16_t fit_width = 0;   // pages wide
    std::uint16_t fit_height = 0;  // pages tall
    bool fit_to_page = false;      // scale to fit_width x fit_height instead of `scale`
    bool portrait = true;
    bool over_then_down = false;
    bool black_and_white = false;
    bool draft = false;
    bool print_notes = false;
    double header_margin = 0.5;
    double footer_margin = 0.5;
    double left_margin = 0.75;
    double right_margin = 0.75;
    double top_margin = 1.0;
    double bottom_margin = 1.0;
    bool center_horizontally = false;
    bool center_vertically = false;
    bool print_gridlines = false;
    bool print_headings = false;
    TXLSHeaderFooter header;
    TXLSHeaderFooter footer;
    // 0-based rows / columns before which a page break lies, ascending.
    std::vector<std::int32_t> row_breaks;
    std::vector<std::int32_t> column_breaks;
};

// How the sheet shows in its window.
struct TXLSSheetView {
    bool show_gridlines = true;
    bool show_zero_values = true;
    bool right_to_left = false;
    bool page_layout_view = false;
    bool selected = false;  // the first sheet added is selected
    std::uint8_t visibility = kSheetVisible;
    std::uint16_t zoom = 100;        // percent, 10..400
    std::int32_t scroll_row = 0;     // 0-based top row of the window
    std::int32_t scroll_column = 0;  // 0-based left column of the window
    bool frozen_panes = false;       // never set by this system
    std::int32_t freeze_row = 0;     // rows above the split when frozen
    std::int32_t freeze_column = 0;  // columns left of the split when frozen
    TXLSCellArea selection;          // A1
};

// Sheet protection; never switched on by this system.
struct TXLSSheetProtection {
    bool enabled = false;
    std::uint16_t password_verifier = 0;
};

// Everything about a sheet that is neither cells nor row or column settings;
// the worksheet writer reads it from here.
struct TXLSSheetSettings {
    TXLSPageSetup page;
    TXLSSheetView view;
    TXLSSheetProtection protection;
};

}  // namespace xls
