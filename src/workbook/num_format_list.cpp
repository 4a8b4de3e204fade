#include "workbook/num_format_list.h"

#include <algorithm>

namespace xls {

namespace {

struct BuiltInFormat {
    int32_t index;
    const char16_t* text;
};

// Indexes 14 and 22 come from the regional settings.
constexpr BuiltInFormat kBuiltInFormats[] = {
    {0, u"General"},
    {1, u"0"},
    {2, u"0.00"},
    {3, u"#,##0"},
    {4, u"#,##0.00"},
    {5, u"\"$\"#,##0_);(\"$\"#,##0)"},
    {6, u"\"$\"#,##0_);[Red](\"$\"#,##0)"},
    {7, u"\"$\"#,##0.00_);(\"$\"#,##0.00)"},
    {8, u"\"$\"#,##0.00_);[Red](\"$\"#,##0.00)"},
    {9, u"0%"},
    {10, u"0.00%"},
    {11, u"0.00E+00"},
    {12, u"# ?/?"},
    {13,
     u"# ?"
     u"?/??"},  // split so that "??/" is not read as a trigraph
    {15, u"D-MMM-YY"},
    {16, u"D-MMM"},
    {17, u"MMM-YY"},
    {18, u"h:mm AM/PM"},
    {19, u"h:mm:ss AM/PM"},
    {20, u"h:mm"},
    {21, u"h:mm:ss"},
    {37, u"#,##0_);(#,##0)"},
    {38, u"#,##0_);[Red](#,##0)"},
    {39, u"#,##0.00_);(#,##0.00)"},
    {40, u"#,##0.00_);[Red](#,##0.00)"},
    {41, u"_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)"},
    {42, u"_(\"$\"* #,##0_);_(\"$\"* (#,##0);_(\"$\"* \"-\"_);_(@_)"},
    {43, u"_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)"},
    {44, u"_(\"$\"* #,##0.00_);_(\"$\"* (#,##0.00);_(\"$\"* \"-\"??_);_(@_)"},
    {45, u"mm:ss"},
    {46, u"[h]:mm:ss"},
    {47, u"mm:ss.0"},
    {48, u"##0.0E+0"},
    {49, u"@"},
};

constexpr int32_t kShortDateIndex = 14;
constexpr int32_t kShortDateTimeIndex = 22;
constexpr int32_t kCurrencyFormats[] = {5, 6, 7, 8};

std::u16string UpperAscii(std::u16string text) {
    for (char16_t& c : text) {
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return text;
}

std::u16string ReplaceAll(std::u16string text, std::u16string_view from, std::u16string_view to) {
    for (std::size_t pos = text.find(from); pos != std::u16string::npos;
         pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
    return text;
}

bool LooksLikeDate(const std::u16string& text) {
    const std::u16string upper = UpperAscii(text);
    for (std::u16string_view part : {u"DD", u"MM", u"YY", u"HH", u"SS"}) {
        if (upper.find(part) != std::u16string::npos) return true;
    }
    return false;
}

const std::u16string kEmpty;

}  // namespace

void TXLSStringList::Put(int32_t index, std::u16string text) {
    if (index < 0) return;
    if (index >= Count()) texts_.resize(static_cast<std::size_t>(index) + 1);
    std::u16string& slot = texts_[static_cast<std::size_t>(index)];
    if (!slot.empty()) {
        const auto it = index_.find(slot);
        if (it != index_.end() && it->second == index) index_.erase(it);
    }
    slot = std::move(text);
    if (slot.empty()) return;
    const auto [it, inserted] = index_.emplace(slot, index);
    if (!inserted && it->second > index) it->second = index;
}

int32_t TXLSStringList::Find(std::u16string_view text) const {
    const auto it = index_.find(std::u16string(text));
    return it == index_.end() ? -1 : it->second;
}

const std::u16string& TXLSStringList::At(int32_t index) const {
    return index >= 0 && index < Count() ? texts_[static_cast<std::size_t>(index)] : kEmpty;
}

TXLSNumFormatList::TXLSNumFormatList(const RegionalFormats& regional) {
    for (const BuiltInFormat& f : kBuiltInFormats) built_in_.Put(f.index, f.text);
    const std::u16string short_date = UpperAscii(regional.ShortDate());
    built_in_.Put(kShortDateIndex, short_date);
    built_in_.Put(kShortDateTimeIndex,
                  short_date + u" " + ReplaceAll(regional.ShortTime(), u"AMPM", u"AM/PM"));
    for (int32_t i = 14; i <= 22; ++i) SetDateFlag(i);
    for (int32_t i = 45; i <= 47; ++i) SetDateFlag(i);
    // The currency formats are written to every file, so the workbook lists them as its own.
    for (int32_t i : kCurrencyFormats) own_.Put(i, built_in_.At(i));
}

void TXLSNumFormatList::SetDateFlag(int32_t index) {
    if (index >= static_cast<int32_t>(date_flags_.size()))
        date_flags_.resize(static_cast<std::size_t>(index) + 1);
    date_flags_[static_cast<std::size_t>(index)] = true;
}

int32_t TXLSNumFormatList::Add(const std::u16string& text) {
    // An empty format would get a number but no FORMAT record; it means "General".
    if (text.empty()) return 0;
    if (const int32_t own = own_.Find(text); own >= 0) return own;
    if (const int32_t built_in = built_in_.Find(text); built_in >= 0) return built_in;
    const int32_t index = next_index_++;
    own_.Put(index, text);
    if (LooksLikeDate(text)) SetDateFlag(index);
    return index;
}

const std::u16string& TXLSNumFormatList::Text(int32_t index) const {
    const std::u16string& own = own_.At(index);
    if (own.empty() && index < kFirstUserIndex) return built_in_.At(index);
    return own;
}

bool TXLSNumFormatList::IsDateFormat(int32_t index) const {
    return index >= 0 && index < static_cast<int32_t>(date_flags_.size()) &&
           date_flags_[static_cast<std::size_t>(index)];
}

}  // namespace xls
