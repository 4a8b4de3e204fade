/*
 * Splits Oracle SQL text into tokens in one forward pass. Run alternates between
 * SkipSpaceAndComments and Next, which looks at the current character to pick a scanner for
 * strings, quoted identifiers, identifiers, numbers or operators. Each scanner advances the shared
 * position pos_ before calling Make, which takes the token length from how far pos_ moved. Every
 * error throws TranslationError with a line and column from DescribePosition, and a successful run
 * always ends with a kEnd token.
 */
#include "db/sqlite/sql_tokenizer.h"

#include "db/errors.h"

namespace vdb {
namespace {

// Bytes of 0x80 and above count as letters, so UTF-8 multi-byte characters may appear in unquoted
// names.
bool IsIdentifierStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80;
}

bool IsIdentifierPart(char c) {
    // Digits, '_', '$' and '#' may follow the first character of a name but cannot start one.
    return IsIdentifierStart(c) || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

class Tokenizer {
public:
    explicit Tokenizer(std::string_view sql) : sql_(sql) {}

    std::vector<Token> Run() {
        while (true) {
            SkipSpaceAndComments();
            if (pos_ >= sql_.size()) break;
            tokens_.push_back(Next());
        }
        // The end token sits at offset sql_.size() with length 0, so errors at the end of the text
        // still get a position.
        tokens_.push_back({Token::Type::kEnd, "", sql_.size(), 0});
        return std::move(tokens_);
    }

private:
    [[noreturn]] void Fail(std::size_t at, const std::string& what) const {
        throw TranslationError("SQL " + what + " at " + DescribePosition(sql_, at));
    }

    void SkipSpaceAndComments() {
        while (pos_ < sql_.size()) {
            const char c = sql_[pos_];
            // Peek reports '\0' past the end of the text, so an embedded NUL is rejected instead
            // of being read as the end.
            if (c == '\0') Fail(pos_, "text contains a NUL character");
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
                ++pos_;
            } else if (c == '-' && Peek(1) == '-') {
                while (pos_ < sql_.size() && sql_[pos_] != '\n') ++pos_;
            } else if (c == '/' && Peek(1) == '*') {
                const std::size_t end = sql_.find("*/", pos_ + 2);
                if (end == std::string_view::npos) Fail(pos_, "comment is not closed");
                pos_ = end + 2;
            } else {
                break;
            }
        }
    }

    char Peek(std::size_t ahead) const { return pos_ + ahead < sql_.size() ? sql_[pos_ + ahead] : '\0'; }

    // Must be called after pos_ has moved past the token, because the length is pos_ minus start.
    Token Make(Token::Type type, std::string text, std::size_t start) const {
        return {type, std::move(text), start, pos_ - start};
    }

    Token Next() {
        const std::size_t start = pos_;
        const char c = sql_[pos_];
        if (c == '\'') return StringLiteral(start);
        if (c == '"') {
            // The first '"' after the opening one ends the name, so a quoted identifier cannot
            // contain '"'.
            const std::size_t end = sql_.find('"', pos_ + 1);
            if (end == std::string_view::npos) Fail(start, "quoted identifier is not closed");
            if (end == pos_ + 1) Fail(start, "quoted identifier is empty");
            pos_ = end + 1;
            return Make(Token::Type::kQuotedIdentifier, std::string(sql_.substr(start + 1, end - start - 1)),
                        start);
        }
        if (IsIdentifierStart(c)) {
            while (pos_ < sql_.size() && IsIdentifierPart(sql_[pos_])) ++pos_;
            std::string word(sql_.substr(start, pos_ - start));
            // A word followed directly by a quote, as in N'abc' or q'[x]', is a prefixed literal
            // and is refused.
            if (pos_ < sql_.size() && sql_[pos_] == '\'') {
                Fail(start, "literal " + word + "'...' (national or q-quoted text) is not supported");
            }
            return Make(Token::Type::kIdentifier, std::move(word), start);
        }
        // ".5" starts a number, while a '.' followed by anything else becomes the qualifier
        // operator.
        if (IsDigit(c) || (c == '.' && IsDigit(Peek(1)))) return NumberLiteral(start);
        return Operator(start);
    }

    Token StringLiteral(std::size_t start) {
        std::string value;
        ++pos_;
        while (true) {
            if (pos_ >= sql_.size()) Fail(start, "string literal is not closed");
            const char c = sql_[pos_];
            if (c == '\0') Fail(pos_, "text contains a NUL character");
            if (c == '\'') {
                // A doubled quote stands for one quote in the value: 'it''s' yields it's, and
                // scanning continues.
                if (Peek(1) == '\'') {
                    value.push_back('\'');
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                break;
            }
            value.push_back(c);
            ++pos_;
        }
        return Make(Token::Type::kString, std::move(value), start);
    }

    Token NumberLiteral(std::size_t start) {
        while (pos_ < sql_.size() && IsDigit(sql_[pos_])) ++pos_;
        // A '.' followed by another '.' is left alone, so "1..2" scans as "1", ".", ".2".
        if (pos_ < sql_.size() && sql_[pos_] == '.' && Peek(1) != '.') {
            ++pos_;
            while (pos_ < sql_.size() && IsDigit(sql_[pos_])) ++pos_;
        }
        // The exponent is taken only when digits follow the optional sign: "2e+5" is one number,
        // while "1e" leaves the 'e' behind.
        if (pos_ < sql_.size() && (sql_[pos_] == 'e' || sql_[pos_] == 'E')) {
            std::size_t p = pos_ + 1;
            if (p < sql_.size() && (sql_[p] == '+' || sql_[p] == '-')) ++p;
            if (p < sql_.size() && IsDigit(sql_[p])) {
                pos_ = p;
                while (pos_ < sql_.size() && IsDigit(sql_[pos_])) ++pos_;
            }
        }
        // A number running straight into a name character, as in "12abc" or "1e", fails; the
        // message shows one extra character, "12a".
        if (pos_ < sql_.size() && IsIdentifierPart(sql_[pos_]))
            Fail(start, "number literal \"" + std::string(sql_.substr(start, pos_ - start + 1)) +
                            "\" is not supported");
        return Make(Token::Type::kNumber, std::string(sql_.substr(start, pos_ - start)), start);
    }

    Token Operator(std::size_t start) {
        const char c = sql_[pos_];
        const char n = Peek(1);
        auto two = [&](const char* text) {
            pos_ += 2;
            return Make(Token::Type::kOperator, text, start);
        };
        if (c == '|' && n == '|') return two("||");
        if (c == '<' && n == '=') return two("<=");
        if (c == '>' && n == '=') return two(">=");
        if (c == '<' && n == '>') return two("<>");
        // "!=", "^=" and "~=" all become "<>", so later stages see only one spelling of not-equal.
        if ((c == '!' || c == '^' || c == '~') && n == '=') return two("<>");
        switch (c) {
            case '(':
            case ')':
            case ',':
            case '.':
            case '+':
            case '-':
            case '*':
            case '/':
            case '=':
            case '<':
            case '>':
            case ';':
                ++pos_;
                return Make(Token::Type::kOperator, std::string(1, c), start);
            case ':':
            case '?':
                // Fail never returns, so these cases do not fall through.
                Fail(start, "bind variables are not supported");
            case '@':
                Fail(start, "database links are not supported");
            default:
                Fail(start, std::string("character '") + c + "' is not supported");
        }
    }

    std::string_view sql_;
    std::size_t pos_ = 0;
    std::vector<Token> tokens_;
};

}  // namespace

std::vector<Token> TokenizeSql(std::string_view sql) { return Tokenizer(sql).Run(); }

std::string DescribePosition(std::string_view sql, std::size_t offset) {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < offset && i < sql.size(); ++i) {
        if (sql[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace vdb
