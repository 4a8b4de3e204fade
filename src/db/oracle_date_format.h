#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vdb {

// An Oracle date format model (as in TO_CHAR(date, 'YYYY/MM/DD') and
// TO_DATE(text, 'DD-MON-RR')), compiled once and applied many times. Supported
// elements: YYYY, RRRR, YY, RR, MM, MON, MONTH, DD, DY, DAY, HH24, HH, HH12,
// MI, SS, AM, PM, FM (fill mode: no padding, no leading zeros), punctuation
// (- / , . ; : and space) and "quoted text". Month and day names are English;
// their letter case follows the element's (MON gives MAR, Mon gives Mar).
class OracleDateFormat {
public:
    // Throws vdb::TranslationError naming the first unsupported element.
    explicit OracleDateFormat(std::string_view model);

    void Format(std::int64_t millis, std::string& out) const;
    std::string Format(std::int64_t millis) const;

    // Reads `text` by the model. Two-digit RR years and missing fields follow
    // Oracle: RR picks the century nearest to `reference_year`, a missing year
    // or month is the reference one, a missing day is 1. Returns false with a
    // message when the text does not match.
    bool Parse(std::string_view text, int reference_year, int reference_month, std::int64_t* millis,
               std::string* error) const;

    // Longest text Format can produce (the length Oracle reports for the
    // column).
    int MaxLength() const;

    // The session's default model, DD-MON-RR.
    static const OracleDateFormat& Default();

private:
    enum class Element {
        kYear4,
        kYear2,
        kRoundYear4,
        kRoundYear2,
        kMonth,
        kMonthAbbrev,
        kMonthName,
        kDay,
        kDayAbbrev,
        kDayName,
        kHour24,
        kHour12,
        kMinute,
        kSecond,
        kMeridian,
        kLiteral
    };
    enum class Case { kUpper, kCapital, kLower };
    struct Item {
        Element element;
        Case letter_case;
        bool fill_mode;
        std::string literal;
    };
    std::vector<Item> items_;
};

// Two-digit year under the RR rule for a reference (current) year.
int ResolveRoundYear(int two_digit_year, int reference_year);

// Reads a date literal the way an Oracle session with the default date format
// DD-MON-RR does when text is compared with a DATE: '1-Mar-17', '01-JAN-2017',
// '25-dec-18'. Month names may be abbreviated or full; '-', '/', '.' or a
// space separate the parts.
bool ParseDefaultDateLiteral(std::string_view text, int reference_year, std::int64_t* millis,
                             std::string* error);

}  // namespace vdb
