#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "workbook/regional_formats.h"

namespace xls {

// Texts indexed from 0, with a hash from text to its first index.
class TXLSStringList {
public:
    // Stores `text` at `index` (growing the list); the hash maps the text
    // to the lowest index holding it.
    void Put(int32_t index, std::u16string text);
    // The index of `text`, or -1.
    int32_t Find(std::u16string_view text) const;
    // The text at `index`, empty outside the list.
    const std::u16string& At(int32_t index) const;
    int32_t Count() const { return static_cast<int32_t>(texts_.size()); }

private:
    std::vector<std::u16string> texts_;
    std::unordered_map<std::u16string, int32_t> index_;
};

// Number formats: the built-in list (0-49 with gaps) and the workbook's own
// list, whose added texts get indexes from 164 up.
class TXLSNumFormatList {
public:
    static constexpr int32_t kFirstUserIndex = 164;

    explicit TXLSNumFormatList(const RegionalFormats& regional);

    // The index of `text`: own list first, then an exact built-in text, else
    // appended at the next free index (flagged as a date format when it
    // contains DD, MM, YY, HH or SS in any case). An empty text is "General" (0).
    int32_t Add(const std::u16string& text);
    // The own text, or the built-in text below 164; empty when none.
    const std::u16string& Text(int32_t index) const;
    bool IsDateFormat(int32_t index) const;

    // For the FORMAT records: indexes 0 .. NextIndex()-1 with a non-empty own text.
    int32_t NextIndex() const { return next_index_; }
    const std::u16string& OwnText(int32_t index) const { return own_.At(index); }
    const std::u16string& BuiltInText(int32_t index) const { return built_in_.At(index); }

private:
    void SetDateFlag(int32_t index);

    TXLSStringList own_;
    TXLSStringList built_in_;
    std::vector<bool> date_flags_;
    int32_t next_index_ = kFirstUserIndex;
};

}  // namespace xls
