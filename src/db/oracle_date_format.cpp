/*
 * Compiles an Oracle date format model once into a list of items, then uses that list both to
 * write a timeline value as text (Format) and to read text back into a timeline value (Parse).
 * Each item holds its element, the letter case taken from how the element was written, and whether
 * fill mode was on at that point; literal items also hold their text. Format turns millis into
 * civil fields with FromTimeline and appends one piece per item. Parse starts from the reference
 * year and month, day 1, midnight, overwrites fields as items match, then checks them and converts
 * with ToTimeline.
 */
#include "db/oracle_date_format.h"

#include <algorithm>
#include <cctype>

#include "db/date_time.h"
#include "db/errors.h"

namespace vdb {
namespace {

constexpr const char* kMonthNames[12] = {"JANUARY",   "FEBRUARY", "MARCH",    "APRIL",
                                         "MAY",       "JUNE",     "JULY",     "AUGUST",
                                         "SEPTEMBER", "OCTOBER",  "NOVEMBER", "DECEMBER"};
constexpr const char* kDayNames[7] = {"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                                      "THURSDAY", "FRIDAY", "SATURDAY"};

// The same set splits punctuation literals out of the model and skips separators in Parse, so the
// two sides always agree on what counts as a separator.
bool IsPunctuation(char c) {
    return c == '-' || c == '/' || c == ',' || c == '.' || c == ';' || c == ':' || c == ' ';
}

// Only the text side is uppercased, so `prefix` must already be uppercase; the name tables and
// "FM", "AM" and "PM" all are.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

// Pads with zeros up to `width` unless fill mode is on, and never cuts digits off: day 5 with
// width 2 gives "05" normally and "5" under FM.
void AppendNumber(std::string& out, int value, int width, bool fill_mode) {
    std::string digits = std::to_string(value);
    if (!fill_mode && static_cast<int>(digits.size()) < width)
        out.append(static_cast<std::size_t>(width) - digits.size(), '0');
    out += digits;
}

// Month number from the start of `text` (full or three-letter name).
int ReadMonthName(std::string_view text, std::size_t* consumed) {
    // Full names are tried for every month before any abbreviation, so "MARCH" consumes 5
    // characters rather than 3. A return of 0 means no name matched, and callers treat it as
    // failure.
    for (int m = 0; m < 12; ++m) {
        const std::string_view full = kMonthNames[m];
        if (StartsWithNoCase(text, full)) {
            *consumed = full.size();
            return m + 1;
        }
    }
    // Abbreviations are the first three letters of the full names.
    for (int m = 0; m < 12; ++m) {
        if (StartsWithNoCase(text, std::string_view(kMonthNames[m], 3))) {
            *consumed = 3;
            return m + 1;
        }
    }
    return 0;
}

// Reads at most `max_digits` digits starting at *pos and moves *pos past them; no sign is
// accepted. For example, "2017" with max_digits 2 reads 20 and leaves "17" unread. Returns false,
// with *value 0, when no digit is present.
bool ReadNumber(std::string_view text, std::size_t* pos, int max_digits, int* value) {
    std::size_t start = *pos;
    int v = 0;
    while (*pos < text.size() && *pos - start < static_cast<std::size_t>(max_digits) &&
           std::isdigit(static_cast<unsigned char>(text[*pos]))) {
        v = v * 10 + (text[*pos] - '0');
        ++*pos;
    }
    *value = v;
    return *pos > start;
}

}  // namespace

// The result lies in the century of the reference year or the one next to it. With reference 2024
// (ref_yy 24), yy 17 gives 2017 and yy 85 gives 1985. With reference 2075 (ref_yy 75), yy 10 gives
// 2110 and yy 90 gives 2090.
int ResolveRoundYear(int yy, int reference_year) {
    const int century = reference_year / 100 * 100;
    const int ref_yy = reference_year % 100;
    if (ref_yy < 50) return yy < 50 ? century + yy : century - 100 + yy;
    return yy < 50 ? century + 100 + yy : century + yy;
}

OracleDateFormat::OracleDateFormat(std::string_view model) {
    bool fill_mode = false;
    std::size_t i = 0;
    // A lowercase first letter gives lower case; an uppercase first letter gives upper when the
    // second letter is also upper, otherwise capital. So "MON" is upper, "Mon" is capital, and
    // "mon" or "mOn" is lower.
    auto letter_case = [&](std::size_t at, std::size_t len) {
        const bool first_upper = std::isupper(static_cast<unsigned char>(model[at])) != 0;
        const bool second_upper = len > 1 && std::isupper(static_cast<unsigned char>(model[at + 1])) != 0;
        if (!first_upper) return Case::kLower;
        return second_upper ? Case::kUpper : Case::kCapital;
    };
    struct Name {
        std::string_view text;
        Element element;
    };
    // Longest names first, so that MONTH wins over MON and HH24 over HH.
    static constexpr Name kNames[] = {
        {"MONTH", Element::kMonthName}, {"YYYY", Element::kYear4},  {"RRRR", Element::kRoundYear4},
        {"HH24", Element::kHour24},     {"HH12", Element::kHour12}, {"MON", Element::kMonthAbbrev},
        {"DAY", Element::kDayName},     {"YY", Element::kYear2},    {"RR", Element::kRoundYear2},
        {"MM", Element::kMonth},        {"DD", Element::kDay},      {"DY", Element::kDayAbbrev},
        {"HH", Element::kHour12},       {"MI", Element::kMinute},   {"SS", Element::kSecond},
        {"AM", Element::kMeridian},     {"PM", Element::kMeridian}};
    // The model is scanned left to right. At each position, punctuation, quoted text, FM and
    // element names are tried in that order.
    while (i < model.size()) {
        const char c = model[i];
        if (IsPunctuation(c)) {
            // Each punctuation character becomes its own one-character literal; the case field is
            // not used for literals.
            items_.push_back({Element::kLiteral, Case::kUpper, fill_mode, std::string(1, c)});
            ++i;
            continue;
        }
        // The quotes themselves are dropped and everything up to the next quote is kept verbatim,
        // so quoted text cannot contain a quote.
        if (c == '"') {
            const std::size_t end = model.find('"', i + 1);
            if (end == std::string_view::npos)
                throw TranslationError("date format \"" + std::string(model) +
                                       "\": unterminated quoted text");
            items_.push_back(
                {Element::kLiteral, Case::kUpper, fill_mode, std::string(model.substr(i + 1, end - i - 1))});
            i = end + 1;
            continue;
        }
        const std::string_view rest = model.substr(i);
        // FM is tested before the name table so it is never reported as unsupported. It toggles
        // rather than sets, so a second FM turns padding back on for the items after it.
        if (StartsWithNoCase(rest, "FM")) {
            fill_mode = !fill_mode;
            i += 2;
            continue;
        }
        bool matched = false;
        // The first entry that matches wins, which is why the table lists longer names first.
        // "HH24" would otherwise be read as HH followed by an unsupported "24".
        for (const Name& name : kNames) {
            if (StartsWithNoCase(rest, name.text)) {
                items_.push_back({name.element, letter_case(i, name.text.size()), fill_mode, {}});
                i += name.text.size();
                matched = true;
                break;
            }
        }
        // The message quotes the rest of the model from the element that failed.
        if (!matched)
            throw TranslationError("date format \"" + std::string(model) + "\": element at \"" +
                                   std::string(rest) + "\" is not supported");
    }
}

// A function-local static, built on the first call and shared by every later caller.
const OracleDateFormat& OracleDateFormat::Default() {
    static const OracleDateFormat kDefault("DD-MON-RR");
    return kDefault;
}

// Numbers count 2 digits and years 4. Full names count 9, the length of the longest names
// (SEPTEMBER, WEDNESDAY), because Format pads to 9 unless FM is on. The default model DD-MON-RR
// gives 2+1+3+1+2 = 9.
int OracleDateFormat::MaxLength() const {
    int length = 0;
    for (const Item& item : items_) {
        switch (item.element) {
            case Element::kYear4:
            case Element::kRoundYear4:
                length += 4;
                break;
            case Element::kMonthName:
                length += 9;
                break;
            case Element::kDayName:
                length += 9;
                break;
            case Element::kMonthAbbrev:
            case Element::kDayAbbrev:
                length += 3;
                break;
            case Element::kLiteral:
                length += static_cast<int>(item.literal.size());
                break;
            default:
                length += 2;
                break;
        }
    }
    return length;
}

void OracleDateFormat::Format(std::int64_t millis, std::string& out) const {
    const CivilDateTime v = FromTimeline(millis);
    // The tables are uppercase; capital case keeps only the first letter upper. Outside fill mode
    // the name is padded with spaces to `pad`, so "Month" for May gives "May" followed by six
    // spaces.
    auto append_name = [&](std::string_view name, const Item& item, std::size_t pad) {
        std::string text(name);
        for (std::size_t k = 0; k < text.size(); ++k) {
            const bool upper =
                item.letter_case == Case::kUpper || (item.letter_case == Case::kCapital && k == 0);
            text[k] = upper ? text[k] : static_cast<char>(std::tolower(static_cast<unsigned char>(text[k])));
        }
        if (!item.fill_mode && text.size() < pad) text.append(pad - text.size(), ' ');
        out += text;
    };
    const std::int64_t days = DaysFromCivil(v.year, v.month, v.day);
    // The two + 7 and + 6 terms keep negative day counts in range and shift day 0 onto index 6
    // (SATURDAY) of kDayNames. Day 1 gives (1+13)%7 = 0 (Sunday), and day -1 gives 12%7 = 5
    // (Friday).
    const int weekday = static_cast<int>(((days % 7) + 7 + 6) % 7);  // 1899-12-30 was a Saturday
    for (const Item& item : items_) {
        switch (item.element) {
            case Element::kYear4:
            case Element::kRoundYear4:
                AppendNumber(out, v.year, 4, item.fill_mode);
                break;
            case Element::kYear2:
            case Element::kRoundYear2:
                AppendNumber(out, v.year % 100, 2, item.fill_mode);
                break;
            case Element::kMonth:
                AppendNumber(out, v.month, 2, item.fill_mode);
                break;
            case Element::kMonthAbbrev:
                append_name(std::string_view(kMonthNames[v.month - 1], 3), item, 3);
                break;
            case Element::kMonthName:
                append_name(kMonthNames[v.month - 1], item, 9);
                break;
            case Element::kDay:
                AppendNumber(out, v.day, 2, item.fill_mode);
                break;
            case Element::kDayAbbrev:
                append_name(std::string_view(kDayNames[weekday], 3), item, 3);
                break;
            case Element::kDayName:
                append_name(kDayNames[weekday], item, 9);
                break;
            case Element::kHour24:
                AppendNumber(out, v.hour, 2, item.fill_mode);
                break;
            case Element::kHour12:
                // Hour 0 prints as 12 and hour 13 prints as 1.
                AppendNumber(out, v.hour % 12 == 0 ? 12 : v.hour % 12, 2, item.fill_mode);
                break;
            case Element::kMinute:
                AppendNumber(out, v.minute, 2, item.fill_mode);
                break;
            case Element::kSecond:
                AppendNumber(out, v.second, 2, item.fill_mode);
                break;
            case Element::kMeridian:
                // The text comes from the hour, not from which of AM or PM the model used, so a
                // model written with PM prints "AM" before noon.
                append_name(v.hour < 12 ? "AM" : "PM", item, 2);
                break;
            case Element::kLiteral:
                out += item.literal;
                break;
        }
    }
}

std::string OracleDateFormat::Format(std::int64_t millis) const {
    std::string out;
    Format(millis, out);
    return out;
}

bool OracleDateFormat::Parse(std::string_view text, int reference_year, int reference_month,
                             std::int64_t* millis, std::string* error) const {
    // These starting values are what fields missing from the model keep.
    CivilDateTime v;
    v.year = reference_year;
    v.month = reference_month;
    v.day = 1;
    v.hour = v.minute = v.second = v.millisecond = 0;
    bool pm = false, has_meridian = false;
    std::size_t pos = 0;
    // It always returns false, so `return fail(...)` ends Parse. The message is written only when
    // `error` is not null.
    auto fail = [&](const std::string& what) {
        if (error) *error = "date text '" + std::string(text) + "' " + what;
        return false;
    };
    for (const Item& item : items_) {
        // A literal consumes a whole run of separators, whatever characters it was written with.
        // At the end of the text it matches nothing and passes. Any other character fails:
        // "01MAR17" against DD-MON-RR fails at the 'M'.
        if (item.element == Element::kLiteral) {
            // Punctuation in the model matches any run of punctuation.
            if (pos < text.size() && IsPunctuation(text[pos])) {
                while (pos < text.size() && IsPunctuation(text[pos])) ++pos;
            } else if (pos < text.size()) {
                return fail("does not match the format");
            }
            continue;
        }
        while (pos < text.size() && text[pos] == ' ') ++pos;
        int n = 0;
        std::size_t start = pos;
        switch (item.element) {
            case Element::kYear4:
            case Element::kRoundYear4:
            case Element::kRoundYear2:
            case Element::kYear2: {
                if (!ReadNumber(text, &pos, 4, &n)) return fail("has no year where expected");
                // Only one or two digits trigger century completion; three or four digits are
                // taken as written. With reference 2024, RR "17" gives 2017 and YY "17" gives
                // 2017, while RR "2017" stays 2017. A YYYY element given "17" stays year 17 and
                // then passes the range check.
                const bool two_digits = pos - start <= 2;
                if (two_digits &&
                    (item.element == Element::kRoundYear2 || item.element == Element::kRoundYear4))
                    n = ResolveRoundYear(n, reference_year);
                else if (two_digits && item.element == Element::kYear2)
                    n = reference_year / 100 * 100 + n;
                // The range check runs after completion, so "0000" or a completed value outside
                // 1–9999 fails here.
                if (n < 1 || n > 9999) return fail("has a year out of range");
                v.year = n;
                break;
            }
            case Element::kMonth:
                // The numeric month is range-checked only after the loop.
                if (!ReadNumber(text, &pos, 2, &n)) return fail("has no month where expected");
                v.month = n;
                break;
            case Element::kMonthAbbrev:
            case Element::kMonthName: {
                std::size_t consumed = 0;
                // MON and MONTH both accept either the full name or the three-letter one.
                n = ReadMonthName(text.substr(pos), &consumed);
                if (n == 0) return fail("has no valid month name");
                pos += consumed;
                v.month = n;
                break;
            }
            case Element::kDay:
                if (!ReadNumber(text, &pos, 2, &n)) return fail("has no day where expected");
                v.day = n;
                break;
            case Element::kDayAbbrev:
            case Element::kDayName: {
                bool found = false;
                // The day name is consumed and then ignored; it is not checked against the date.
                // Each day's full name is tried before its abbreviation.
                for (const char* name : kDayNames) {
                    const std::string_view full = name;
                    if (StartsWithNoCase(text.substr(pos), full)) {
                        pos += full.size();
                        found = true;
                        break;
                    }
                    if (StartsWithNoCase(text.substr(pos), full.substr(0, 3))) {
                        pos += 3;
                        found = true;
                        break;
                    }
                }
                if (!found) return fail("has no valid day name");
                break;
            }
            case Element::kHour24:
                if (!ReadNumber(text, &pos, 2, &n) || n > 23) return fail("has an invalid hour");
                v.hour = n;
                break;
            case Element::kHour12:
                if (!ReadNumber(text, &pos, 2, &n) || n < 1 || n > 12) return fail("has an invalid hour");
                // Hour 12 is stored as 0, so with PM added later "12 PM" gives 12 and "12 AM"
                // gives 0.
                v.hour = n % 12;
                // Only HH/HH12 enable the PM shift, so with HH24 a PM marker is read but does not
                // change the hour.
                has_meridian = true;
                break;
            case Element::kMinute:
                if (!ReadNumber(text, &pos, 2, &n) || n > 59) return fail("has an invalid minute");
                v.minute = n;
                break;
            case Element::kSecond:
                if (!ReadNumber(text, &pos, 2, &n) || n > 59) return fail("has an invalid second");
                v.second = n;
                break;
            case Element::kMeridian:
                if (StartsWithNoCase(text.substr(pos), "PM"))
                    pm = true;
                else if (!StartsWithNoCase(text.substr(pos), "AM"))
                    return fail("has no AM/PM");
                // Both markers are two letters, so a single advance serves either one.
                pos += 2;
                break;
            case Element::kLiteral:
                break;
        }
    }
    while (pos < text.size() && text[pos] == ' ') ++pos;
    // Trailing spaces are skipped first, so only non-space leftovers fail.
    if (pos != text.size()) return fail("has text left over after the date");
    // Applied after the loop because the marker may come before or after the hour.
    if (has_meridian && pm) v.hour += 12;
    if (v.month < 1 || v.month > 12) return fail("has a month out of range");
    // The month check comes first, so IsValidDate only ever sees months 1–12.
    if (!IsValidDate(v.year, v.month, v.day)) return fail("has a day out of range for its month");
    *millis = ToTimeline(v);
    return true;
}

// The reference month 1 is never used, because the default model always reads a month from MON.
bool ParseDefaultDateLiteral(std::string_view text, int reference_year, std::int64_t* millis,
                             std::string* error) {
    return OracleDateFormat::Default().Parse(text, reference_year, 1, millis, error);
}

}  // namespace vdb
