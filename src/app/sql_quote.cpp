/*
 * Wraps text in single quotes and doubles each quote inside it: O'Neil becomes 'O''Neil'.
 */
#include "app/sql_quote.h"

namespace velora {

std::string QuoteSqlText(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '\'';
    for (const char c : text) {
        if (c == '\'') quoted += '\'';
        quoted += c;
    }
    quoted += '\'';
    return quoted;
}

}  // namespace velora
