#pragma once

#include <cstdint>
#include <string>

#include "workbook/keyed_table.h"
#include "workbook/style_color.h"

namespace xls {

class TXLSColorManager;

// Underline codes as stored in the file.
inline constexpr std::uint8_t kUnderlineNone = 0;
inline constexpr std::uint8_t kUnderlineSingle = 1;
inline constexpr std::uint8_t kUnderlineDouble = 2;
inline constexpr std::uint8_t kUnderlineSingleAccounting = 0x21;
inline constexpr std::uint8_t kUnderlineDoubleAccounting = 0x22;

// A font entry. A new font is "Arial", 10 points, automatic colour.
class TXLSStyleFont final : public THashtableKey {
public:
    TXLSStyleFont();

    std::unique_ptr<THashtableKey> Clone() const override;
    std::uint32_t HashCode() const override;
    bool Equals(const THashtableKey* other) const override;

    const std::u16string& Name() const { return name_; }
    std::uint16_t Height() const { return height_; }  // twips
    bool Bold() const { return bold_; }
    bool Italic() const { return italic_; }
    bool Strikeout() const { return strikeout_; }
    bool Outline() const { return outline_; }
    bool Shadow() const { return shadow_; }
    bool Subscript() const { return subscript_; }
    bool Superscript() const { return superscript_; }
    std::uint8_t Underline() const { return underline_; }
    std::uint8_t Family() const { return family_; }
    std::uint8_t Charset() const { return charset_; }
    const TXLSStyleColor& Color() const { return color_; }

    void SetName(std::u16string name) { name_ = std::move(name); }
    void SetHeight(std::uint16_t twips) { height_ = twips; }
    void SetBold(bool v) { bold_ = v; }
    void SetItalic(bool v) { italic_ = v; }
    void SetStrikeout(bool v) { strikeout_ = v; }
    void SetOutline(bool v) { outline_ = v; }
    void SetShadow(bool v) { shadow_ = v; }
    // Subscript and superscript exclude each other: setting one clears the other.
    void SetSubscript(bool v);
    void SetSuperscript(bool v);
    void SetUnderline(std::uint8_t code) { underline_ = code; }
    void SetFamily(std::uint8_t v) { family_ = v; }
    void SetCharset(std::uint8_t v) { charset_ = v; }
    TXLSStyleColor& MutableColor() { return color_; }

private:
    std::u16string name_;
    std::uint16_t height_;
    bool bold_ = false;
    bool italic_ = false;
    bool strikeout_ = false;
    bool outline_ = false;
    bool shadow_ = false;
    bool subscript_ = false;
    bool superscript_ = false;
    std::uint8_t underline_ = 0;
    std::uint8_t family_ = 0;
    std::uint8_t charset_ = 0;
    TXLSStyleColor color_;
};

// The font table: four built-in copies of the default font at 0-3. Every
// Set* derive returns the index of the font equal to the one at `index` but
// for that change (`index` itself when nothing changes).
class TXLSStyleFonts final : public TXLSTypedKeyList<TXLSStyleFont> {
public:
    static constexpr int32_t kFixedCount = 4;
    explicit TXLSStyleFonts(const TXLSColorManager& colors);

    int32_t SetName(int32_t index, const std::u16string& name);
    // Points; the height becomes points x 20, rounded half to even.
    int32_t SetSize(int32_t index, float points);
    int32_t SetBold(int32_t index, bool value);
    int32_t SetItalic(int32_t index, bool value);
    int32_t SetStrikeout(int32_t index, bool value);
    int32_t SetOutline(int32_t index, bool value);
    int32_t SetShadow(int32_t index, bool value);
    int32_t SetSubscript(int32_t index, bool value);
    int32_t SetSuperscript(int32_t index, bool value);
    int32_t SetUnderline(int32_t index, std::uint8_t code);
    int32_t SetFamily(int32_t index, std::uint8_t family);
    int32_t SetCharset(int32_t index, std::uint8_t charset);
    int32_t SetColorRGB(int32_t index, std::uint32_t rgb);
    int32_t SetColorTheme(int32_t index, std::uint32_t slot);
    int32_t SetColorTint(int32_t index, double tint);
    // Object-model index: 1-56, -4105 automatic, 0 and -4142 none; others ignored.
    int32_t SetColorIndex(int32_t index, int32_t color_index);

    // The object-model colour index of the font's colour.
    int32_t ColorIndex(int32_t index) const;
    std::uint32_t ColorRGB(int32_t index) const;

    const TXLSColorManager& Colors() const { return colors_; }

private:
    template <class T>
    int32_t SetMember(int32_t index, T value, T (TXLSStyleFont::*get)() const, void (TXLSStyleFont::*set)(T));
    int32_t SetColor(int32_t index, const TXLSStyleColor& color);
    const TXLSColorManager& colors_;
};

}  // namespace xls
