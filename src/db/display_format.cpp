/*
 * Renders numbers and date-times under the platform's display patterns, and in the fixed
 * short-date and long-time forms. A number pattern is cut into up to three sections at semicolons
 * outside quotes. FormatNumberPattern picks the section by the value's sign, and FormatSection
 * lays the rounded magnitude into the span between the section's first and last digit placeholder,
 * copying the text around it. FormatDateTimePattern decodes the serial once, then walks the
 * pattern left to right, turning runs of one letter into calendar fields and copying everything
 * else.
 */
#include "db/display_format.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "db/oracle_number.h"

namespace vdb {
namespace {

// Always two digits: values of 100 or more lose their hundreds, so 123 gives 23.
void Append2(std::string& out, int v) {
    out.push_back(static_cast<char>('0' + v / 10 % 10));
    out.push_back(static_cast<char>('0' + v % 10));
}

// Always returns at least one section, so sections[0] exists even for an empty pattern. A
// semicolon inside quotes stays in its section, and the quotes themselves are kept for
// AppendLiteral and FormatSection to read.
std::vector<std::string> SplitSections(std::string_view pattern) {
    std::vector<std::string> sections(1);
    char quote = 0;
    for (char c : pattern) {
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            sections.emplace_back();
            continue;
        }
        sections.back().push_back(c);
    }
    return sections;
}

// Copies literal text, dropping the quotes around quoted parts.
void AppendLiteral(std::string_view text, std::string& out) {
    char quote = 0;
    for (char c : text) {
        if (quote != 0) {
            if (c == quote)
                quote = 0;
            else
                out.push_back(c);
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else {
            out.push_back(c);
        }
    }
}

// Scans the section once, outside quotes. first and last mark the placeholder span, int_zeros
// counts integer '0's, dec_digits counts all decimal places, and dec_zeros is the position of the
// last decimal '0', up to which trailing zeros are kept. For "0.0#", dec_digits is 2 and dec_zeros
// is 1.
std::string FormatSection(double magnitude, const std::string& section) {
    std::size_t first = std::string::npos, last = 0;
    int int_zeros = 0, dec_zeros = 0, dec_digits = 0;
    bool in_decimals = false, grouping = false;
    char quote = 0;
    for (std::size_t i = 0; i < section.size(); ++i) {
        const char c = section[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            continue;
        }
        if (c == '0' || c == '#' || c == '.' || c == ',') {
            if (first == std::string::npos) first = i;
            last = i;
        }
        if (c == '.')
            in_decimals = true;
        else if (c == ',' && !in_decimals)
            grouping = true;
        else if (c == '0' && !in_decimals)
            ++int_zeros;
        else if ((c == '0' || c == '#') && in_decimals) {
            ++dec_digits;
            if (c == '0') dec_zeros = dec_digits;
        }
    }
    std::string out;
    // A section with no placeholders is pure text and shows no digits.
    if (first == std::string::npos) {
        AppendLiteral(section, out);
        return out;
    }
    AppendLiteral(std::string_view(section).substr(0, first), out);
    // The magnitude is rounded to the section's decimal places before snprintf prints it with that
    // many places.
    const double rounded = OracleRound(magnitude, dec_digits);
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", dec_digits, rounded);
    std::string digits(buf);
    std::string whole = digits.substr(0, digits.find('.'));
    std::string fraction = dec_digits > 0 ? digits.substr(digits.find('.') + 1) : "";
    // Trims the optional '#' places: 1.5 under "0.0#" prints as 1.50 and becomes 1.5, while under
    // "0.00" it stays 1.50.
    while (static_cast<int>(fraction.size()) > dec_zeros && !fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    // Without integer '0's a zero whole part vanishes, so 0.5 under "#.##" gives .5; integer '0's
    // pad on the left, so 7 under "000" gives 007.
    if (whole == "0" && int_zeros == 0) whole.clear();
    while (static_cast<int>(whole.size()) < int_zeros) whole.insert(whole.begin(), '0');
    if (grouping) {
        // Built by appending: g++ 12 wrongly warns (-Wrestrict) on inserting "," into the string.
        std::string grouped;
        for (std::size_t i = 0; i < whole.size(); ++i) {
            // A comma goes before each digit whose distance from the end is a multiple of three:
            // 1234567 becomes 1,234,567.
            if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
            grouped += whole[i];
        }
        whole = std::move(grouped);
    }
    out += whole;
    if (!fraction.empty()) out += "." + fraction;
    AppendLiteral(std::string_view(section).substr(last + 1), out);
    return out;
}

}  // namespace

std::string FormatNumberPattern(double value, std::string_view pattern) {
    const std::vector<std::string> sections = SplitSections(pattern);
    // The zero and negative sections are used only when present and non-empty; the negative
    // section receives the magnitude, and its own text supplies any sign.
    if (value == 0 && sections.size() > 2 && !sections[2].empty()) return FormatSection(0, sections[2]);
    if (value < 0 && sections.size() > 1 && !sections[1].empty()) return FormatSection(-value, sections[1]);
    std::string text = FormatSection(std::fabs(value), sections[0]);
    // A value that rounds to zero shows no sign.
    bool nonzero = false;
    // Any digit 1 to 9 in the text counts, literal text included; -0.004 under "0.00" gives 0.00.
    for (char c : text) nonzero |= (c >= '1' && c <= '9');
    if (value < 0 && nonzero) {
        // Begun with an append: g++ 12 wrongly warns (-Wrestrict) on inserting "-" in front.
        std::string negative = "-";
        negative += text;
        return negative;
    }
    return text;
}

std::string FormatDateTimePattern(DateTime value, std::string_view p) {
    static constexpr const char* kMonths[12] = {"January",   "February", "March",    "April",
                                                "May",       "June",     "July",     "August",
                                                "September", "October",  "November", "December"};
    static constexpr const char* kDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                             "Thursday", "Friday", "Saturday"};
    const CivilDateTime v = DecodeDateTime(value);
    const std::int64_t days = DaysFromCivil(v.year, v.month, v.day);
    // days counts from 1899-12-30. Adding 7 keeps the remainder non-negative before the epoch, and
    // the 6 puts day 0 on index 6 of kDays, Saturday; day -1 gives index 5.
    const int weekday = static_cast<int>(((days % 7) + 7 + 6) % 7);
    bool twelve_hour = false;
    // The 12-hour clock is chosen up front for the whole pattern, so an hour that comes before its
    // am/pm marker is already converted.
    for (std::size_t i = 0; i + 1 < p.size(); ++i) {
        if ((p[i] == 'a' || p[i] == 'A') && (p[i + 1] == 'm' || p[i + 1] == 'M' || p[i + 1] == '/'))
            twelve_hour = true;
    }
    std::string out;
    bool after_hour = false;
    auto run = [&](std::size_t i, char c) {
        std::size_t n = 0;
        while (i + n < p.size() && std::tolower(static_cast<unsigned char>(p[i + n])) == c) ++n;
        return n;
    };
    for (std::size_t i = 0; i < p.size();) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(p[i])));
        // Quoted text is copied without its quotes; an unclosed quote copies the rest of the
        // pattern.
        if (p[i] == '"' || p[i] == '\'') {
            const std::size_t end = p.find(p[i], i + 1);
            out.append(p.substr(i + 1, (end == std::string_view::npos ? p.size() : end) - i - 1));
            i = end == std::string_view::npos ? p.size() : end + 1;
            continue;
        }
        const std::string_view rest = p.substr(i);
        auto starts = [&](std::string_view word) {
            if (rest.size() < word.size()) return false;
            for (std::size_t k = 0; k < word.size(); ++k)
                if (std::tolower(static_cast<unsigned char>(rest[k])) != word[k]) return false;
            return true;
        };
        // The am/pm markers are tried before the letter runs, so their 'a', 'm' and 'p' never
        // reach the switch, where 'm' would mean a month.
        if (starts("ampm")) {
            out += v.hour < 12 ? "AM" : "PM";
            i += 4;
            continue;
        }
        if (starts("am/pm")) {
            out += v.hour < 12 ? "am" : "pm";
            i += 5;
            continue;
        }
        if (starts("a/p")) {
            out += v.hour < 12 ? "a" : "p";
            i += 3;
            continue;
        }
        std::size_t n = run(i, c);
        switch (c) {
            case 'y':
                // Three or more y's give the four-digit year; one or two give its last two digits.
                if (n >= 3) {
                    char b[8];
                    std::snprintf(b, sizeof b, "%04d", v.year);
                    out += b;
                } else
                    Append2(out, v.year % 100);
                break;
            case 'm':
                // Right after an hour, m and mm mean minutes; mmm and longer still give the month
                // name.
                if (after_hour && n <= 2) {
                    if (n == 2)
                        Append2(out, v.minute);
                    else
                        out += std::to_string(v.minute);
                } else if (n >= 4)
                    out += kMonths[v.month - 1];
                else if (n == 3)
                    out += std::string(kMonths[v.month - 1], 3);
                else if (n == 2)
                    Append2(out, v.month);
                else
                    out += std::to_string(v.month);
                after_hour = false;
                break;
            case 'd':
                if (n >= 4)
                    out += kDays[weekday];
                else if (n == 3)
                    out += std::string(kDays[weekday], 3);
                else if (n == 2)
                    Append2(out, v.day);
                else
                    out += std::to_string(v.day);
                break;
            case 'h': {
                int h = v.hour;
                if (twelve_hour) h = h % 12 == 0 ? 12 : h % 12;
                if (n >= 2)
                    Append2(out, h);
                else
                    out += std::to_string(h);
                // The continue skips the reset below, which would otherwise clear after_hour at
                // once, since h is a letter.
                after_hour = true;
                i += n;
                continue;
            }
            case 'n':
                if (n >= 2)
                    Append2(out, v.minute);
                else
                    out += std::to_string(v.minute);
                break;
            case 's':
                if (n >= 2)
                    Append2(out, v.second);
                else
                    out += std::to_string(v.second);
                break;
            case 'z':
                if (n >= 3) {
                    char b[8];
                    std::snprintf(b, sizeof b, "%03d", v.millisecond);
                    out += b;
                } else
                    out += std::to_string(v.millisecond);
                break;
            default:
                // Any other character, separators included, is copied one at a time. An unused
                // letter also ends an hour's claim on a following m, while a separator or a space
                // keeps it, so "hh:mm" reads minutes.
                n = 1;
                out.push_back(p[i]);
                break;
        }
        // Only punctuation may stand between an hour and its minutes.
        if (std::isalpha(static_cast<unsigned char>(c))) after_hour = false;
        i += n;
    }
    return out;
}

void AppendShortDate(DateTime value, std::string& out) {
    // Decoding goes through SerialToTimeline, so a value within half a millisecond of midnight
    // shows the next day.
    const CivilDateTime v = DecodeDateTime(value);
    Append2(out, v.day);
    out.push_back('/');
    Append2(out, v.month);
    out.push_back('/');
    char b[8];
    std::snprintf(b, sizeof b, "%04d", v.year);
    out += b;
}

void AppendLongTime(DateTime value, std::string& out) {
    const CivilDateTime v = DecodeDateTime(value);
    Append2(out, v.hour);
    out.push_back(':');
    Append2(out, v.minute);
    out.push_back(':');
    Append2(out, v.second);
}

}  // namespace vdb
