#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vdb {

// A lexical token of Oracle SQL. Comments and white space are dropped.
struct Token {
    enum class Type { kIdentifier, kQuotedIdentifier, kNumber, kString, kOperator, kEnd };
    Type type = Type::kEnd;
    // Identifier as written (quotes removed), the value of a string literal
    // (doubled quotes undone), a number as written, or the operator text
    // ("||", "<=", "(", ...; "!=", "^=" and "~=" are given as "<>").
    std::string text;
    std::size_t offset = 0;  // where the token starts in the SQL text
    std::size_t length = 0;  // how many characters of the SQL text it spans
};

// Splits Oracle SQL into tokens. Throws vdb::TranslationError for what is
// not part of the supported subset (bind variables, q'...' and N'...'
// literals, database links) and for malformed text (unterminated literals or
// comments, NUL characters). The last token is always kEnd.
std::vector<Token> TokenizeSql(std::string_view sql);

// "line L, column C" of an offset, for messages.
std::string DescribePosition(std::string_view sql, std::size_t offset);

}  // namespace vdb
