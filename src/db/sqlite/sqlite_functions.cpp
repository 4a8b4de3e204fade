// Built twice: into the data-access library, and (with VDB_SQLITE_EXTENSION)
// as a loadable extension for the sqlite3 shell.
#ifdef VDB_SQLITE_EXTENSION
#include <sqlite3ext.h>
// Defines the API pointer that the sqlite3 calls go through in extension builds.
SQLITE_EXTENSION_INIT1
#else
#include <sqlite3.h>
#endif

#include <cmath>
#include <cstdint>
#include <ctime>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "db/date_time.h"
#include "db/number_text.h"
#include "db/oracle_date_format.h"
#include "db/oracle_number.h"
#include "db/sqlite/sqlite_functions.h"

namespace vdb {
namespace {

// Text is fetched before the byte count so the count matches the text form.
std::string_view TextOf(sqlite3_value* v) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return {p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(v))};
}

bool AnyNull(int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
    }
    return false;
}

// Only TEXT in ISO form is accepted; on failure the error is set on ctx and false returned, so
// callers simply return.
bool ReadDate(sqlite3_context* ctx, sqlite3_value* v, std::int64_t* millis) {
    if (sqlite3_value_type(v) == SQLITE_TEXT && ParseIsoDateTime(TextOf(v), millis)) return true;
    const std::string message =
        "DATE value '" + std::string(TextOf(v)) + "' is not in the form YYYY-MM-DD HH:MM:SS";
    sqlite3_result_error(ctx, message.c_str(), -1);
    return false;
}

// Numbers arrive as INTEGER or REAL; text that reads as a number is taken
// (Oracle converts it), other text is an error.
bool ReadNumber(sqlite3_context* ctx, sqlite3_value* v, double* out, bool* is_integer,
                std::int64_t* integer) {
    // Numeric affinity turns text '12' into INTEGER and '1.5' into FLOAT, while 'abc' stays TEXT
    // and reaches the error.
    const int type = sqlite3_value_numeric_type(v);
    if (type == SQLITE_INTEGER) {
        *integer = sqlite3_value_int64(v);
        *out = static_cast<double>(*integer);
        *is_integer = true;
        return true;
    }
    if (type == SQLITE_FLOAT) {
        *out = sqlite3_value_double(v);
        *is_integer = false;
        return true;
    }
    const std::string message = "invalid number '" + std::string(TextOf(v)) + "'";
    sqlite3_result_error(ctx, message.c_str(), -1);
    return false;
}

void ResultNumber(sqlite3_context* ctx, double value) {
    // Whole values are returned as integers, e.g. 4.0 becomes 4; 9e15 is below 2^53, so every
    // whole double under it converts exactly.
    if (value == std::trunc(value) && std::fabs(value) < 9e15) {
        sqlite3_result_int64(ctx, static_cast<std::int64_t>(value));
    } else {
        sqlite3_result_double(ctx, value);
    }
}

void ResultDate(sqlite3_context* ctx, std::int64_t millis) {
    std::string text;
    AppendIsoDateTime(millis, text);
    sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// A missing second argument means 0 places; otherwise the value is truncated toward zero and
// clamped, e.g. 2.7 gives 2 and 1000 gives 400. *ok is false only when the argument is not a
// number.
int Places(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool* ok) {
    *ok = true;
    if (argc < 2) return 0;
    double places = 0;
    bool is_integer = false;
    std::int64_t integer = 0;
    if (!ReadNumber(ctx, argv[1], &places, &is_integer, &integer)) {
        *ok = false;
        return 0;
    }
    places = std::trunc(places);
    if (places > 400) return 400;
    if (places < -400) return -400;
    return static_cast<int>(places);
}

// Turns C++ exceptions into SQL errors so none escapes through SQLite's C callbacks.
template <typename Fn>
void Guard(sqlite3_context* ctx, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

void RoundOrTrunc(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool round) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    double value = 0;
    bool is_integer = false;
    std::int64_t integer = 0;
    bool ok = false;
    if (!ReadNumber(ctx, argv[0], &value, &is_integer, &integer)) return;
    const int places = Places(ctx, argc, argv, &ok);
    if (!ok) return;
    // An integer rounded or truncated to zero or more places is unchanged.
    if (is_integer && places >= 0) return sqlite3_result_int64(ctx, integer);
    // With places from -1 to -17 the unit is at most 10^17 and fits int64. For example, 1250 at
    // -2: unit 100, kept 1200, remainder 50 ≥ (101)/2 = 50, so ROUND gives 1300 and TRUNC gives
    // 1200. Working on the magnitude rounds -1250 to -1300.
    if (is_integer && places > -18) {
        // Whole numbers rounded left of the point, exactly.
        std::int64_t unit = 1;
        for (int i = 0; i < -places; ++i) unit *= 10;
        const std::int64_t magnitude = integer < 0 ? -integer : integer;
        std::int64_t kept = magnitude / unit * unit;
        if (round && magnitude - kept >= (unit + 1) / 2) kept += unit;
        return sqlite3_result_int64(ctx, integer < 0 ? -kept : kept);
    }
    // Non-integers, and integers at -18 places or fewer, go through the double routines.
    ResultNumber(ctx, round ? OracleRound(value, places) : OracleTrunc(value, places));
}

void OraRound(sqlite3_context* ctx, int argc, sqlite3_value** argv) { RoundOrTrunc(ctx, argc, argv, true); }

void OraTrunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) { RoundOrTrunc(ctx, argc, argv, false); }

void OraDiv(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    double a = 0, b = 0;
    bool a_int = false, b_int = false;
    std::int64_t ai = 0, bi = 0;
    if (!ReadNumber(ctx, argv[0], &a, &a_int, &ai) || !ReadNumber(ctx, argv[1], &b, &b_int, &bi)) return;
    if (b == 0) return sqlite3_result_error(ctx, "divisor is equal to zero", -1);
    // An exact integer quotient stays integer, e.g. 6/3 gives 2. A divisor of -1 is left out so
    // that ai % bi cannot overflow; 5/-1 still yields -5 through ResultNumber, and 7/2 gives 3.5.
    if (a_int && b_int && bi != -1 && ai % bi == 0) return sqlite3_result_int64(ctx, ai / bi);
    ResultNumber(ctx, a / b);
}

// NULL arguments add nothing, as with Oracle's ||.
void OraConcat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    std::string out;
    for (int i = 0; i < argc; ++i) {
        switch (sqlite3_value_type(argv[i])) {
            case SQLITE_NULL:
                break;
            case SQLITE_INTEGER:
                AppendInteger(sqlite3_value_int64(argv[i]), out);
                break;
            case SQLITE_FLOAT:
                AppendOracleNumberText(sqlite3_value_double(argv[i]), out);
                break;
            default:
                out += TextOf(argv[i]);
                break;
        }
    }
    // Oracle has no empty text, so ora_concat(NULL, '') is NULL.
    if (out.empty()) return sqlite3_result_null(ctx);
    sqlite3_result_text(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

void OraDateDiff(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    std::int64_t a = 0, b = 0;
    if (!ReadDate(ctx, argv[0], &a) || !ReadDate(ctx, argv[1], &b)) return;
    const std::int64_t diff = a - b;
    // Whole days stay integer; 36 hours gives 1.5.
    if (diff % kMillisPerDay == 0) return sqlite3_result_int64(ctx, diff / kMillisPerDay);
    sqlite3_result_double(ctx, static_cast<double>(diff) / static_cast<double>(kMillisPerDay));
}

void OraDateAdd(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    std::int64_t date = 0;
    double days = 0;
    bool is_integer = false;
    std::int64_t integer = 0;
    if (!ReadDate(ctx, argv[0], &date) || !ReadNumber(ctx, argv[1], &days, &is_integer, &integer)) return;
    // Oracle DATE keeps whole seconds.
    const std::int64_t seconds = is_integer ? integer * 86400 : std::llround(days * 86400.0);
    ResultDate(ctx, date + seconds * 1000);
}

void OraTruncDate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    std::int64_t date = 0;
    if (!ReadDate(ctx, argv[0], &date)) return;
    // Floor division: one millisecond before the timeline's zero gives days -1, the previous
    // midnight, not 0.
    std::int64_t days = date / kMillisPerDay;
    if (date % kMillisPerDay < 0) --days;
    ResultDate(ctx, days * kMillisPerDay);
}

void OraDateToChar(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    Guard(ctx, [&] {
        std::int64_t date = 0;
        if (!ReadDate(ctx, argv[0], &date)) return;
        // The format is compiled once per statement and kept with it.
        const auto* format = static_cast<const OracleDateFormat*>(sqlite3_get_auxdata(ctx, 1));
        std::unique_ptr<OracleDateFormat> fresh;
        if (format == nullptr) {
            fresh = std::make_unique<OracleDateFormat>(TextOf(argv[1]));
            format = fresh.get();
        }
        std::string out;
        format->Format(date, out);
        sqlite3_result_text(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
        // set_auxdata may run the deleter at once, so it is called only after format has been
        // used; release hands ownership to SQLite.
        if (fresh)
            sqlite3_set_auxdata(ctx, 1, fresh.release(),
                                [](void* p) { delete static_cast<OracleDateFormat*>(p); });
    });
}

// Registered with one argument only, so argc goes unused.
void OraNumberToChar(sqlite3_context* ctx, int, sqlite3_value** argv) {
    std::string out;
    switch (sqlite3_value_type(argv[0])) {
        case SQLITE_NULL:
            return sqlite3_result_null(ctx);
        case SQLITE_INTEGER:
            AppendInteger(sqlite3_value_int64(argv[0]), out);
            break;
        case SQLITE_FLOAT:
            AppendOracleNumberText(sqlite3_value_double(argv[0]), out);
            break;
        default:
            out = TextOf(argv[0]);
            break;
    }
    // An empty text argument yields NULL.
    if (out.empty()) return sqlite3_result_null(ctx);
    sqlite3_result_text(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

void OraToDate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    Guard(ctx, [&] {
        const OracleDateFormat format(TextOf(argv[1]));
        // Parse gets the current local year and month from the system clock, not the session's
        // clock.
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        std::int64_t millis = 0;
        std::string error;
        if (!format.Parse(TextOf(argv[0]), local.tm_year + 1900, local.tm_mon + 1, &millis, &error))
            return sqlite3_result_error(ctx, error.c_str(), -1);
        ResultDate(ctx, millis);
    });
}

// A scalar function that SQLite may fold and reuse.
int Define(sqlite3* db, const char* name, int args, void (*fn)(sqlite3_context*, int, sqlite3_value**)) {
    // No user data and no step or final callbacks, so each name is a plain scalar function.
    return sqlite3_create_function_v2(db, name, args, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                      nullptr, fn, nullptr, nullptr, nullptr);
}

}  // namespace

int RegisterOracleFunctions(sqlite3* db) {
    struct Entry {
        const char* name;
        int args;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    };
    // Two entries under one name register both arities; -1 lets ora_concat take any number of
    // arguments.
    static constexpr Entry kEntries[] = {
        {"ora_round", 1, OraRound},
        {"ora_round", 2, OraRound},
        {"ora_trunc", 1, OraTrunc},
        {"ora_trunc", 2, OraTrunc},
        {"ora_div", 2, OraDiv},
        {"ora_concat", -1, OraConcat},
        {"ora_date_diff", 2, OraDateDiff},
        {"ora_date_add", 2, OraDateAdd},
        {"ora_trunc_date", 1, OraTruncDate},
        {"ora_date_to_char", 2, OraDateToChar},
        {"ora_number_to_char", 1, OraNumberToChar},
        {"ora_to_date", 2, OraToDate},
    };
    // Stops at the first failure and returns its code; names registered before it stay registered.
    for (const Entry& e : kEntries) {
        const int rc = Define(db, e.name, e.args, e.fn);
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

}  // namespace vdb

#ifdef VDB_SQLITE_EXTENSION
extern "C" int sqlite3_velora_oracle_init(sqlite3* db, char**, const sqlite3_api_routines* api) {
    // Stores the API table before any sqlite3 call is made through it.
    SQLITE_EXTENSION_INIT2(api);
    return vdb::RegisterOracleFunctions(db);
}
#endif
