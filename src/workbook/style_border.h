#pragma once

#include <array>
#include <cstdint>

#include "workbook/keyed_table.h"
#include "workbook/style_color.h"

namespace xls {

class TXLSColorManager;

// Edge bits of border operations.
inline constexpr std::uint32_t kEdgeLeft = 1;
inline constexpr std::uint32_t kEdgeRight = 2;
inline constexpr std::uint32_t kEdgeTop = 4;
inline constexpr std::uint32_t kEdgeBottom = 8;
inline constexpr std::uint32_t kEdgeDiagonalDown = 16;
inline constexpr std::uint32_t kEdgeDiagonalUp = 32;

// Automation line styles.
inline constexpr std::int32_t kLineStyleContinuous = 1;
inline constexpr std::int32_t kLineStyleDash = -4115;
inline constexpr std::int32_t kLineStyleDot = -4118;
inline constexpr std::int32_t kLineStyleDouble = -4119;
inline constexpr std::int32_t kLineStyleDashDot = 4;
inline constexpr std::int32_t kLineStyleDashDotDot = 5;
inline constexpr std::int32_t kLineStyleSlantDashDot = 13;
inline constexpr std::int32_t kLineStyleNone = -4142;

// Automation border weights.
inline constexpr std::int32_t kWeightHairline = 1;
inline constexpr std::int32_t kWeightThin = 2;
inline constexpr std::int32_t kWeightMedium = -4138;
inline constexpr std::int32_t kWeightThick = 4;

// The file's line code (0 none .. 13 slanted dash-dot) read as line style and weight.
std::int32_t LineStyleOfCode(std::uint8_t code);
std::int32_t WeightOfCode(std::uint8_t code);
// The line code for a style keeping a weight, and for a weight keeping a style.
std::uint8_t CodeForLineStyle(std::int32_t line_style, std::int32_t weight);
std::uint8_t CodeForWeight(std::int32_t weight, std::int32_t line_style);

class TXLSStyleBorderLine {
public:
    std::uint8_t Code() const { return code_; }
    const TXLSStyleColor& Color() const { return color_; }
    void SetCode(std::uint8_t code) { code_ = code; }
    void SetColor(const TXLSStyleColor& color) { color_ = color; }
    std::uint32_t HashCode() const;
    // Colours only count on a line that is drawn.
    friend bool operator==(const TXLSStyleBorderLine& a, const TXLSStyleBorderLine& b) {
        return a.code_ == b.code_ && (a.code_ == 0 || a.color_ == b.color_);
    }

private:
    std::uint8_t code_ = 0;
    TXLSStyleColor color_;
};

enum class BorderLine : int { Bottom = 0, Right = 1, Left = 2, Top = 3, Diagonal = 4 };

class TXLSStyleBorder final : public THashtableKey {
public:
    std::unique_ptr<THashtableKey> Clone() const override;
    std::uint32_t HashCode() const override;
    bool Equals(const THashtableKey* other) const override;

    const TXLSStyleBorderLine& Line(BorderLine which) const { return lines_[static_cast<int>(which)]; }
    TXLSStyleBorderLine& MutableLine(BorderLine which) { return lines_[static_cast<int>(which)]; }
    bool DiagonalUp() const { return diagonal_up_; }
    bool DiagonalDown() const { return diagonal_down_; }
    void SetDiagonalUp(bool v) { diagonal_up_ = v; }
    void SetDiagonalDown(bool v) { diagonal_down_ = v; }

private:
    std::array<TXLSStyleBorderLine, 5> lines_{};
    bool diagonal_up_ = false;
    bool diagonal_down_ = false;
};

// The border table (no built-in positions; the default border is laid down
// at position 0). Derives act on every edge whose bit is set in `edges`, in
// the order left, right, top, bottom, diagonal down, diagonal up.
class TXLSStyleBorders final : public TXLSTypedKeyList<TXLSStyleBorder> {
public:
    explicit TXLSStyleBorders(const TXLSColorManager& colors);

    int32_t SetLineStyle(int32_t index, std::uint32_t edges, std::int32_t line_style);
    int32_t SetWeight(int32_t index, std::uint32_t edges, std::int32_t weight);
    // Object-model index: 1-56, -4105 (system foreground); anything else empties the line.
    int32_t SetColorIndex(int32_t index, std::uint32_t edges, std::int32_t color_index);
    int32_t SetColorRGB(int32_t index, std::uint32_t edges, std::uint32_t rgb);
    int32_t SetColorTheme(int32_t index, std::uint32_t edges, std::uint32_t slot);
    int32_t SetColorTint(int32_t index, std::uint32_t edges, double tint);

    // Reads of one edge (a single bit); a diagonal whose flag is clear reads
    // as no line.
    std::int32_t LineStyle(int32_t index, std::uint32_t edge) const;
    std::int32_t Weight(int32_t index, std::uint32_t edge) const;
    std::int32_t ColorIndex(int32_t index, std::uint32_t edge) const;
    std::uint32_t ColorRGB(int32_t index, std::uint32_t edge) const;

private:
    const TXLSColorManager& colors_;
};

}  // namespace xls
