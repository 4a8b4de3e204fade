#pragma once

#include <string>
#include <string_view>

namespace velora {

// The quoted form of an operator's text for SQL: the text in single quotes,
// every single quote inside it doubled. It is the only way operator text
// enters the SQL, so whatever the text holds stays one string literal.
std::string QuoteSqlText(std::string_view text);

}  // namespace velora
