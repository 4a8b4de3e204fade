/*
 * Translates between border line codes 0-13 and automation line style and weight pairs, and
 * changes or reads the borders kept in TXLSStyleBorders. Each setter hands Derive a function that
 * applies the change to every edge bit in the mask, in the fixed order left, right, top, bottom,
 * diagonal down, diagonal up; each getter reads only the first edge bit of its mask in that order.
 * Both diagonals share one line, with two flags saying which of them shows, and the Apply helpers
 * keep those flags, the line code and its colour consistent. HashCode and Equals let a border
 * serve as a hashtable key.
 */
#include "workbook/style_border.h"

#include "workbook/color_manager.h"

namespace xls {

namespace {

struct CodeReading {
    std::int32_t line_style;
    std::int32_t weight;
};

// Line code 0-13 read as automation line style and weight.
constexpr CodeReading kCodeReadings[] = {
    {kLineStyleNone, kWeightThin},         {kLineStyleContinuous, kWeightThin},
    {kLineStyleContinuous, kWeightMedium}, {kLineStyleDash, kWeightThin},
    {kLineStyleDot, kWeightThin},          {kLineStyleContinuous, kWeightThick},
    {kLineStyleDouble, kWeightThick},      {kLineStyleContinuous, kWeightHairline},
    {kLineStyleDash, kWeightMedium},       {kLineStyleDashDot, kWeightThin},
    {kLineStyleDashDot, kWeightMedium},    {kLineStyleDashDotDot, kWeightThin},
    {kLineStyleDashDotDot, kWeightMedium}, {kLineStyleSlantDashDot, kWeightMedium},
};
// There are 14 codes; any higher code reads as no line of thin weight.
constexpr std::uint8_t kCodeCount = sizeof(kCodeReadings) / sizeof(kCodeReadings[0]);

// Diagonal down comes before diagonal up, both when changes are applied and when a getter picks
// its edge.
constexpr std::uint32_t kEdgeOrder[] = {kEdgeLeft,   kEdgeRight,        kEdgeTop,
                                        kEdgeBottom, kEdgeDiagonalDown, kEdgeDiagonalUp};

// Folds v into h so that the result depends on the order of the values mixed.
std::uint32_t Mix(std::uint32_t h, std::uint32_t v) { return h ^ (v + 0x9E3779B9u + (h << 6) + (h >> 2)); }

bool IsDiagonal(std::uint32_t edge) { return edge == kEdgeDiagonalDown || edge == kEdgeDiagonalUp; }

// Any edge value other than the four straight edges maps to the shared diagonal line.
BorderLine LineOfEdge(std::uint32_t edge) {
    switch (edge) {
        case kEdgeLeft:
            return BorderLine::Left;
        case kEdgeRight:
            return BorderLine::Right;
        case kEdgeTop:
            return BorderLine::Top;
        case kEdgeBottom:
            return BorderLine::Bottom;
        default:
            return BorderLine::Diagonal;
    }
}

// The first edge bit of `edges` in the order of application, 0 when none.
std::uint32_t FirstEdge(std::uint32_t edges) {
    for (std::uint32_t edge : kEdgeOrder) {
        if ((edges & edge) != 0) return edge;
    }
    return 0;
}

// Any edge other than diagonal up reads the down flag.
bool DiagonalFlag(const TXLSStyleBorder& b, std::uint32_t edge) {
    return edge == kEdgeDiagonalUp ? b.DiagonalUp() : b.DiagonalDown();
}

void SetDiagonalFlag(TXLSStyleBorder& b, std::uint32_t edge, bool value) {
    if (edge == kEdgeDiagonalUp) {
        b.SetDiagonalUp(value);
    } else {
        b.SetDiagonalDown(value);
    }
}

// A drawn line always has a colour (system foreground unless set); no line has none.
void SettleColor(TXLSStyleBorderLine& line) {
    // Because an undrawn line's colour is cleared, a line drawn again later picks up the system
    // foreground here.
    if (line.Code() == 0) {
        line.SetColor(TXLSStyleColor());
    } else if (line.Color().IsEmpty()) {
        line.SetColor(TXLSStyleColor::Palette(kPaletteSystemForeground));
    }
}

// After a change through a diagonal: the diagonal shows when the shared line
// is drawn; an undrawn line shows neither diagonal.
void SettleDiagonal(TXLSStyleBorder& b, std::uint32_t edge) {
    // Only the changed diagonal's flag is set; the other keeps its state.
    if (b.Line(BorderLine::Diagonal).Code() != 0) {
        SetDiagonalFlag(b, edge, true);
    } else {
        b.SetDiagonalUp(false);
        b.SetDiagonalDown(false);
    }
}

// Turning one diagonal off keeps the shared line while the other one shows.
void ClearDiagonal(TXLSStyleBorder& b, std::uint32_t edge) {
    // Example: with both diagonals shown, clearing up leaves the line for down; clearing down
    // afterwards resets the line.
    SetDiagonalFlag(b, edge, false);
    const std::uint32_t other = edge == kEdgeDiagonalUp ? kEdgeDiagonalDown : kEdgeDiagonalUp;
    if (!DiagonalFlag(b, other)) b.MutableLine(BorderLine::Diagonal) = TXLSStyleBorderLine();
}

void ApplyLineStyle(TXLSStyleBorder& b, std::uint32_t edge, std::int32_t line_style) {
    TXLSStyleBorderLine& line = b.MutableLine(LineOfEdge(edge));
    // For the same style the code stays; otherwise the current weight is kept where the style
    // allows, e.g. code 8 (dash, medium) set to dash-dot becomes 10.
    if (LineStyleOfCode(line.Code()) != line_style) {
        const std::uint8_t code = CodeForLineStyle(line_style, WeightOfCode(line.Code()));
        // With no code for the style, only this diagonal is cleared, not the shared line the other
        // diagonal may show; a straight edge just loses its line.
        if (code == 0 && IsDiagonal(edge)) {
            ClearDiagonal(b, edge);
            return;
        }
        line.SetCode(code);
        SettleColor(line);
    }
    // Runs even when the code did not change, so restating a drawn diagonal's style makes it show.
    if (IsDiagonal(edge)) SettleDiagonal(b, edge);
}

void ApplyWeight(TXLSStyleBorder& b, std::uint32_t edge, std::int32_t weight) {
    TXLSStyleBorderLine& line = b.MutableLine(LineOfEdge(edge));
    // An undrawn line reads as thin, so the code-0 test lets any weight draw it: thin on code 0
    // gives code 1, continuous thin.
    if (WeightOfCode(line.Code()) != weight || line.Code() == 0) {
        line.SetCode(CodeForWeight(weight, LineStyleOfCode(line.Code())));
        SettleColor(line);
    }
    if (IsDiagonal(edge)) SettleDiagonal(b, edge);
}

void ApplyColor(TXLSStyleBorder& b, std::uint32_t edge, const TXLSStyleColor& color) {
    // Only this diagonal is cleared; the shared line goes only when neither diagonal shows.
    if (color.IsEmpty() && IsDiagonal(edge)) {
        ClearDiagonal(b, edge);
        return;
    }
    TXLSStyleBorderLine& line = b.MutableLine(LineOfEdge(edge));
    if (!(line.Color() == color)) {
        line.SetColor(color);
        // On a straight edge an empty colour removes the line, and a colour on an undrawn line
        // draws it continuous thin.
        if (color.IsEmpty()) {
            line.SetCode(0);
        } else if (line.Code() == 0) {
            line.SetCode(1);
        }
    }
    if (IsDiagonal(edge)) SettleDiagonal(b, edge);
}

template <class Apply>
void ForEachEdge(std::uint32_t edges, Apply&& apply) {
    for (std::uint32_t edge : kEdgeOrder) {
        if ((edges & edge) != 0) apply(edge);
    }
}

}  // namespace

std::int32_t LineStyleOfCode(std::uint8_t code) {
    return code < kCodeCount ? kCodeReadings[code].line_style : kLineStyleNone;
}

std::int32_t WeightOfCode(std::uint8_t code) {
    return code < kCodeCount ? kCodeReadings[code].weight : kWeightThin;
}

// Weights without a code of their own fall back: continuous to 1, dash and the dash-dot styles to
// their thin code; dot, double and slant dash-dot ignore the weight; an unknown style gives 0.
std::uint8_t CodeForLineStyle(std::int32_t line_style, std::int32_t weight) {
    switch (line_style) {
        case kLineStyleContinuous:
            if (weight == kWeightHairline) return 7;
            if (weight == kWeightThick) return 5;
            if (weight == kWeightMedium) return 2;
            return 1;
        case kLineStyleDash:
            return weight == kWeightMedium ? 8 : 3;
        case kLineStyleDot:
            return 4;
        case kLineStyleDouble:
            return 6;
        case kLineStyleDashDot:
            return weight == kWeightMedium ? 10 : 9;
        case kLineStyleDashDotDot:
            return weight == kWeightMedium ? 12 : 11;
        case kLineStyleSlantDashDot:
            return 13;
        default:
            return 0;
    }
}

// Hairline is always code 7 whatever the style; thick keeps only double (6) and otherwise gives 5;
// medium dot or double becomes continuous medium (2); an unknown weight gives 0.
std::uint8_t CodeForWeight(std::int32_t weight, std::int32_t line_style) {
    switch (weight) {
        case kWeightHairline:
            return 7;
        case kWeightThin:
            if (line_style == kLineStyleDashDot) return 9;
            if (line_style == kLineStyleDashDotDot) return 11;
            if (line_style == kLineStyleDot) return 4;
            if (line_style == kLineStyleDash) return 3;
            return 1;
        case kWeightThick:
            return line_style == kLineStyleDouble ? 6 : 5;
        case kWeightMedium:
            if (line_style == kLineStyleDashDot) return 10;
            if (line_style == kLineStyleDashDotDot) return 12;
            if (line_style == kLineStyleSlantDashDot) return 13;
            if (line_style == kLineStyleDash) return 8;
            return 2;
        default:
            return 0;
    }
}

// An undrawn line hashes to 0 whatever colour it holds.
std::uint32_t TXLSStyleBorderLine::HashCode() const { return code_ == 0 ? 0 : Mix(code_, color_.HashCode()); }

std::unique_ptr<THashtableKey> TXLSStyleBorder::Clone() const {
    return std::make_unique<TXLSStyleBorder>(*this);
}

std::uint32_t TXLSStyleBorder::HashCode() const {
    // The two diagonal flags fill the low two bits before the lines are mixed in their stored
    // order.
    std::uint32_t h = static_cast<std::uint32_t>(diagonal_up_) | (diagonal_down_ << 1);
    for (const TXLSStyleBorderLine& line : lines_) h = Mix(h, line.HashCode());
    return h;
}

bool TXLSStyleBorder::Equals(const THashtableKey* other) const {
    if (other == this) return true;
    // A key of any other type is never equal.
    const auto* b = dynamic_cast<const TXLSStyleBorder*>(other);
    if (b == nullptr) return false;
    return lines_ == b->lines_ && diagonal_up_ == b->diagonal_up_ && diagonal_down_ == b->diagonal_down_;
}

TXLSStyleBorders::TXLSStyleBorders(const TXLSColorManager& colors)
    : TXLSTypedKeyList(0, 0, std::make_unique<TXLSStyleBorder>()), colors_(colors) {}

int32_t TXLSStyleBorders::SetLineStyle(int32_t index, std::uint32_t edges, std::int32_t line_style) {
    return Derive(index, [&](TXLSStyleBorder& b) {
        ForEachEdge(edges, [&](std::uint32_t edge) { ApplyLineStyle(b, edge, line_style); });
    });
}

int32_t TXLSStyleBorders::SetWeight(int32_t index, std::uint32_t edges, std::int32_t weight) {
    return Derive(index, [&](TXLSStyleBorder& b) {
        ForEachEdge(edges, [&](std::uint32_t edge) { ApplyWeight(b, edge, weight); });
    });
}

int32_t TXLSStyleBorders::SetColorIndex(int32_t index, std::uint32_t edges, std::int32_t color_index) {
    TXLSStyleColor color;
    // A user palette number sits 7 below the file's palette index, so 1 becomes index 8. Automatic
    // becomes the system foreground; any other number leaves the colour empty, which removes
    // straight lines and hides diagonals.
    if (color_index >= 1 && color_index <= kUserPaletteCount) {
        color = TXLSStyleColor::Palette(static_cast<std::uint32_t>(color_index + 7));
    } else if (color_index == kColorIndexAutomatic) {
        color = TXLSStyleColor::Palette(kPaletteSystemForeground);
    }
    return Derive(index, [&](TXLSStyleBorder& b) {
        ForEachEdge(edges, [&](std::uint32_t edge) { ApplyColor(b, edge, color); });
    });
}

int32_t TXLSStyleBorders::SetColorRGB(int32_t index, std::uint32_t edges, std::uint32_t rgb) {
    const TXLSStyleColor color = TXLSStyleColor::RGB(rgb);
    return Derive(index, [&](TXLSStyleBorder& b) {
        ForEachEdge(edges, [&](std::uint32_t edge) { ApplyColor(b, edge, color); });
    });
}

int32_t TXLSStyleBorders::SetColorTheme(int32_t index, std::uint32_t edges, std::uint32_t slot) {
    const TXLSStyleColor color = TXLSStyleColor::Theme(slot);
    return Derive(index, [&](TXLSStyleBorder& b) {
        ForEachEdge(edges, [&](std::uint32_t edge) { ApplyColor(b, edge, color); });
    });
}

int32_t TXLSStyleBorders::SetColorTint(int32_t index, std::uint32_t edges, double tint) {
    return Derive(index, [&](TXLSStyleBorder& b) {
        ForEachEdge(edges, [&](std::uint32_t edge) {
            // Each edge's own colour is tinted, so edges of different colours keep them.
            TXLSStyleColor color = b.Line(LineOfEdge(edge)).Color();
            color.SetTintAndShade(tint);
            ApplyColor(b, edge, color);
        });
    });
}

std::int32_t TXLSStyleBorders::LineStyle(int32_t index, std::uint32_t edge) const {
    // Only the first edge bit counts; an empty mask reads as no line.
    edge = FirstEdge(edge);
    const TXLSStyleBorder& b = Get(index);
    // A diagonal whose flag is off reads as no line even when the shared line is drawn.
    if (edge == 0 || (IsDiagonal(edge) && !DiagonalFlag(b, edge))) return kLineStyleNone;
    return LineStyleOfCode(b.Line(LineOfEdge(edge)).Code());
}

std::int32_t TXLSStyleBorders::Weight(int32_t index, std::uint32_t edge) const {
    edge = FirstEdge(edge);
    const TXLSStyleBorder& b = Get(index);
    if (edge == 0 || (IsDiagonal(edge) && !DiagonalFlag(b, edge))) return kWeightThin;
    return WeightOfCode(b.Line(LineOfEdge(edge)).Code());
}

std::int32_t TXLSStyleBorders::ColorIndex(int32_t index, std::uint32_t edge) const {
    edge = FirstEdge(edge);
    const TXLSStyleBorder& b = Get(index);
    if (edge == 0) return kColorIndexNone;
    if (IsDiagonal(edge) && !DiagonalFlag(b, edge)) return edge == kEdgeDiagonalUp ? kColorIndexNone : 0;
    const TXLSStyleColor& color = b.Line(LineOfEdge(edge)).Color();
    // Palette colours keep their stored index; other colours are mapped to a file index by the
    // colour manager.
    const std::uint32_t file_index =
        color.ColorType() == kColorTypePalette ? color.Value() : colors_.ColorToFileIndex(color);
    // Example: file index 10 gives colour index 3, the inverse of SetColorIndex.
    if (file_index >= 8 && file_index <= 63) return static_cast<std::int32_t>(file_index) - 7;
    if (file_index == 0) return kColorIndexNone;
    if (file_index == kPaletteSystemForeground || file_index == kPaletteAutomatic)
        return kColorIndexAutomatic;
    // Any other index is returned unchanged.
    return static_cast<std::int32_t>(file_index);
}

std::uint32_t TXLSStyleBorders::ColorRGB(int32_t index, std::uint32_t edge) const {
    edge = FirstEdge(edge);
    const TXLSStyleBorder& b = Get(index);
    // Returns 0 when no edge is named or the diagonal is hidden.
    if (edge == 0 || (IsDiagonal(edge) && !DiagonalFlag(b, edge))) return 0;
    return colors_.ColorToRGB(b.Line(LineOfEdge(edge)).Color());
}

}  // namespace xls
