/*
 * Translates field display patterns into spreadsheet number formats by plain character mapping and
 * case-insensitive substring replacement.
 */
#include "app/number_format_text.h"

namespace velora {

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Replaces every occurrence of `lower_needle` (lower case), compared without
// regard to ASCII letter case, by `replacement`.
std::string ReplaceIgnoringCase(std::string_view text, std::string_view lower_needle,
                                std::string_view replacement) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // Only the text side is lowered, so the needle must already be lower case; matches are
        // taken left to right without overlap.
        bool match = i + lower_needle.size() <= text.size();
        for (std::size_t j = 0; match && j < lower_needle.size(); ++j) {
            match = LowerAscii(text[i + j]) == lower_needle[j];
        }
        if (match) {
            out.append(replacement);
            i += lower_needle.size();
        } else {
            out.push_back(text[i]);
            ++i;
        }
    }
    return out;
}

}  // namespace

std::string ConvertDateFormat(std::string_view pattern) {
    std::string mapped(pattern);
    for (char& c : mapped) {
        if (c == 'n')
            c = 'm';
        else if (c == 'z')
            c = '0';
    }
    // Example: "hh:nn:ss.zzz ampm" becomes "hh:mm:ss.000 ampm" and then "hh:mm:ss.000 AM/PM";
    // upper-case "N" and "Z" are left alone.
    return ReplaceIgnoringCase(ReplaceIgnoringCase(mapped, "ampm", "AM/PM"), "a/p", "AM/PM");
}

std::string EscapeNumberFormat(std::string_view pattern) {
    std::string out;
    out.reserve(pattern.size());
    for (const char c : pattern) {
        // A backslash goes before each letter s: "0 pcs" becomes "0 pc\s".
        if (c == 'S' || c == 's') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

}  // namespace velora
