/*
 * Turns one Oracle-dialect SELECT statement into a Select tree by recursive descent over the token
 * list from TokenizeSql, with one function per precedence level from OR down to primaries. The
 * Parser holds the tokens and a cursor. Each Parse function starts at the current token and leaves
 * the cursor on the first token it did not use, so callers look at the next token to choose a
 * branch. Expression nodes record where they start and, through Finish, the exact source text they
 * span. Any syntax error or construct outside the supported subset throws TranslationError, with a
 * position described from the original SQL.
 */
#include "db/sqlite/sql_parser.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "db/errors.h"

namespace vdb::sql {
namespace {

// Casts to unsigned char before toupper, since a negative char value is undefined there; keywords
// are compared in upper case, so select, Select and SELECT match alike.
std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Words that end an expression or a clause, so they are never taken as an
// alias.
bool IsReserved(const std::string& upper) {
    // AtName rejects these words, so in SELECT a FROM t the FROM is not read as an alias of a, and
    // ParsePrimary reports them as unexpected instead of taking them as columns.
    static constexpr std::array<std::string_view, 44> kWords = {
        "SELECT", "FROM",  "WHERE", "GROUP",    "HAVING", "ORDER",  "UNION", "INTERSECT", "MINUS",
        "EXCEPT", "JOIN",  "LEFT",  "RIGHT",    "FULL",   "INNER",  "OUTER", "CROSS",     "NATURAL",
        "ON",     "USING", "AND",   "OR",       "NOT",    "IS",     "NULL",  "LIKE",      "BETWEEN",
        "IN",     "AS",    "BY",    "CONNECT",  "START",  "WITH",   "FOR",   "CASE",      "WHEN",
        "THEN",   "ELSE",  "END",   "DISTINCT", "ALL",    "EXISTS", "PRIOR", "ESCAPE"};
    return std::find(kWords.begin(), kWords.end(), upper) != kWords.end();
}

// Clauses and pseudo-columns outside the supported subset, named in errors.
bool IsUnsupportedWord(const std::string& upper) {
    // Unexpected and ParsePrimary check this list so the error names the word, for example ROWNUM
    // is not supported, instead of reporting an unexpected token; CONNECT, START, FOR, PRIOR,
    // NATURAL and USING are also reserved.
    static constexpr std::array<std::string_view, 14> kWords = {
        "CONNECT", "START", "FOR",     "FETCH", "OFFSET", "ROWNUM", "ROWID",
        "LEVEL",   "PRIOR", "NATURAL", "USING", "PIVOT",  "MODEL",  "SYSTIMESTAMP"};
    return std::find(kWords.begin(), kWords.end(), upper) != kWords.end();
}

// Used once per statement: pos_ only moves forward, and last_end_ holds the end offset of the
// token consumed most recently.
class Parser {
public:
    // sql_ is a view, so the caller's text must outlive the Parser; token offsets index into it.
    Parser(std::string_view sql) : sql_(sql), tokens_(TokenizeSql(sql)) {}

    // A leading WITH is rejected before parsing. After the query one optional semicolon may
    // follow, and any other remaining token fails, so trailing text never goes unread.
    std::unique_ptr<Select> Run() {
        if (IsWord("WITH")) Unsupported("WITH (subquery factoring)");
        auto select = ParseQuery();
        if (IsOp(";")) Advance();
        if (Peek().type != Token::Type::kEnd) Unexpected();
        return select;
    }

private:
    // ---- token helpers -------------------------------------------------
    const Token& Peek(std::size_t ahead = 0) const {
        // Clamps to the last token, so lookahead past the end keeps returning that token instead
        // of reading outside the vector.
        return tokens_[std::min(pos_ + ahead, tokens_.size() - 1)];
    }
    const Token& Advance() {
        const Token& t = tokens_[pos_];
        // The cursor stays on the last token, so Advance there returns it again. last_end_ is
        // still updated, which lets Finish slice an expression's source up to its final token.
        if (pos_ + 1 < tokens_.size()) ++pos_;
        last_end_ = t.offset + t.length;
        return t;
    }
    bool IsWord(std::string_view word, std::size_t ahead = 0) const {
        const Token& t = Peek(ahead);
        // Only plain identifiers match a keyword; a quoted identifier with the same spelling stays
        // a name.
        return t.type == Token::Type::kIdentifier && Upper(t.text) == word;
    }
    bool IsOp(std::string_view op, std::size_t ahead = 0) const {
        const Token& t = Peek(ahead);
        return t.type == Token::Type::kOperator && t.text == op;
    }
    bool AcceptWord(std::string_view word) {
        if (!IsWord(word)) return false;
        Advance();
        return true;
    }
    bool AcceptOp(std::string_view op) {
        if (!IsOp(op)) return false;
        Advance();
        return true;
    }
    void ExpectWord(std::string_view word) {
        if (!AcceptWord(word)) Fail(Peek().offset, "expected " + std::string(word));
    }
    void ExpectOp(std::string_view op) {
        if (!AcceptOp(op)) Fail(Peek().offset, "expected \"" + std::string(op) + "\"");
    }

    // All failures pass through here, so every error is a TranslationError whose position is
    // described from the full SQL text.
    [[noreturn]] void Fail(std::size_t at, const std::string& what) const {
        throw TranslationError("SQL error at " + DescribePosition(sql_, at) + ": " + what);
    }
    [[noreturn]] void Unsupported(const std::string& what) const {
        Fail(Peek().offset, what + " is not supported");
    }
    [[noreturn]] void Unexpected() const {
        // Picks the most specific message: end of text, then an unsupported clause word, and
        // otherwise the token quoted as written in the SQL, with its case kept.
        const Token& t = Peek();
        if (t.type == Token::Type::kEnd) Fail(t.offset, "unexpected end of the SQL text");
        if (t.type == Token::Type::kIdentifier && IsUnsupportedWord(Upper(t.text)))
            Unsupported(Upper(t.text));
        Fail(t.offset, "unexpected \"" + std::string(sql_.substr(t.offset, t.length)) + "\"");
    }

    // Identifier (plain or quoted); returns its name and whether it was quoted.
    bool AtName() const {
        // Quoted identifiers are always names, even when spelled like a keyword; plain ones only
        // when not reserved.
        const Token& t = Peek();
        return t.type == Token::Type::kQuotedIdentifier ||
               (t.type == Token::Type::kIdentifier && !IsReserved(Upper(t.text)));
    }
    std::string ExpectName(bool* quoted) {
        if (!AtName()) {
            // A reserved word where a name belongs goes through Unexpected, so CONNECT or USING
            // gets its unsupported message; numbers, strings and operators get the generic one.
            if (Peek().type == Token::Type::kIdentifier) Unexpected();
            Fail(Peek().offset, "expected a name");
        }
        const Token& t = Advance();
        *quoted = t.type == Token::Type::kQuotedIdentifier;
        return t.text;
    }

    // ---- queries -------------------------------------------------------
    std::unique_ptr<Select> ParseQuery() {
        // Set operators chain the cores as a singly linked list, with each core holding the
        // operator that joins it to the next. For SELECT a FROM t UNION ALL SELECT a FROM u, the
        // first Select has set_operator UNION ALL and next points to the second.
        auto first = ParseSelectCore();
        Select* tail = first.get();
        while (true) {
            std::string op;
            if (AcceptWord("UNION"))
                op = AcceptWord("ALL") ? "UNION ALL" : "UNION";
            else if (AcceptWord("INTERSECT"))
                op = "INTERSECT";
            else if (AcceptWord("MINUS"))
                op = "MINUS";
            else
                break;
            tail->set_operator = op;
            tail->next = ParseSelectCore();
            tail = tail->next.get();
        }
        // ORDER BY is read only after the whole chain and is stored on the first Select, not on
        // the core it directly follows.
        if (IsWord("ORDER")) {
            Advance();
            ExpectWord("BY");
            do {
                OrderItem item;
                item.expr = ParseExpr();
                // ASC is consumed and changes nothing; only DESC sets descending.
                if (AcceptWord("DESC"))
                    item.descending = true;
                else
                    AcceptWord("ASC");
                // Without NULLS the item keeps its default nulls value; once NULLS is given, FIRST
                // or LAST must follow.
                if (AcceptWord("NULLS")) {
                    if (AcceptWord("FIRST"))
                        item.nulls = OrderItem::Nulls::kFirst;
                    else if (AcceptWord("LAST"))
                        item.nulls = OrderItem::Nulls::kLast;
                    else
                        Fail(Peek().offset, "expected FIRST or LAST");
                }
                first->order_by.push_back(std::move(item));
            } while (AcceptOp(","));
        }
        return first;
    }

    std::unique_ptr<Select> ParseSelectCore() {
        auto select = std::make_unique<Select>();
        // The offset is taken before SELECT is consumed, so it points at the SELECT keyword.
        select->offset = Peek().offset;
        ExpectWord("SELECT");
        // UNIQUE is treated like DISTINCT; ALL is consumed without effect.
        if (AcceptWord("DISTINCT") || AcceptWord("UNIQUE"))
            select->distinct = true;
        else
            AcceptWord("ALL");
        do {
            select->items.push_back(ParseSelectItem());
        } while (AcceptOp(","));
        // FROM is mandatory. At the end of the text the message names it; otherwise Unexpected
        // reports whatever stray token stopped the select list.
        if (!IsWord("FROM")) {
            if (Peek().type == Token::Type::kEnd) Fail(Peek().offset, "FROM is missing");
            Unexpected();
        }
        Advance();
        ParseFrom(*select);
        // Clauses are read only in the order WHERE, GROUP BY, HAVING; a clause out of that order
        // is left unread and fails in the caller.
        if (AcceptWord("WHERE")) select->where = ParseExpr();
        if (IsWord("GROUP")) {
            Advance();
            ExpectWord("BY");
            do {
                select->group_by.push_back(ParseExpr());
            } while (AcceptOp(","));
        }
        if (AcceptWord("HAVING")) select->having = ParseExpr();
        return select;
    }

    SelectItem ParseSelectItem() {
        SelectItem item;
        if (AcceptOp("*")) return item;
        // Three-token lookahead recognises t.* before ParseExpr could read t as a column; the two
        // Advance calls skip the dot and the star.
        if (AtName() && IsOp(".", 1) && IsOp("*", 2)) {
            bool quoted = false;
            item.star_qualifier = ExpectName(&quoted);
            Advance();
            Advance();
            return item;
        }
        item.expr = ParseExpr();
        // The alias may follow with or without AS, and alias_quoted records whether it was in
        // double quotes.
        if (AcceptWord("AS")) {
            item.alias = ExpectName(&item.alias_quoted);
        } else if (AtName()) {
            item.alias = ExpectName(&item.alias_quoted);
        }
        return item;
    }

    void ParseFrom(Select& select) {
        // The first table is tagged kFirst; every later one carries the join that introduced it.
        select.from.push_back(ParseTableRef(JoinType::kFirst));
        while (true) {
            JoinType join;
            if (AcceptOp(",")) {
                join = JoinType::kComma;
            } else if (AcceptWord("JOIN")) {
                join = JoinType::kInner;
            } else if (AcceptWord("INNER")) {
                ExpectWord("JOIN");
                join = JoinType::kInner;
            } else if (IsWord("LEFT") || IsWord("RIGHT") || IsWord("FULL")) {
                const std::string word = Upper(Advance().text);
                AcceptWord("OUTER");
                ExpectWord("JOIN");
                join = word == "LEFT"    ? JoinType::kLeft
                       : word == "RIGHT" ? JoinType::kRight
                                         : JoinType::kFull;
            } else if (AcceptWord("CROSS")) {
                ExpectWord("JOIN");
                join = JoinType::kCross;
            } else {
                break;
            }
            TableRef ref = ParseTableRef(join);
            // Comma and CROSS joins take no condition. Every other join requires ON, and USING is
            // rejected with its own message before ON is expected.
            if (join != JoinType::kComma && join != JoinType::kCross) {
                if (IsWord("USING")) Unsupported("JOIN ... USING");
                ExpectWord("ON");
                ref.on = ParseExpr();
            }
            select.from.push_back(std::move(ref));
        }
    }

    TableRef ParseTableRef(JoinType join) {
        TableRef ref;
        ref.join = join;
        ref.offset = Peek().offset;
        // A parenthesised FROM item must be a full query; a table name in parentheses fails at the
        // expected SELECT.
        if (AcceptOp("(")) {
            ref.subquery = ParseQuery();
            ExpectOp(")");
        } else {
            ref.name = ExpectName(&ref.name_quoted);
            // For schema.table only the table part is kept: name and name_quoted are overwritten
            // by the second name.
            if (AcceptOp(".")) ref.name = ExpectName(&ref.name_quoted);  // schema.table
        }
        // AS before a table alias raises an error instead of being skipped, because Oracle does
        // not accept it there.
        if (IsWord("AS")) Fail(Peek().offset, "AS before a table alias is not Oracle syntax");
        if (AtName()) {
            bool quoted = false;
            ref.alias = ExpectName(&quoted);
        }
        return ref;
    }

    // ---- expressions ---------------------------------------------------
    ExprPtr Node(ExprKind kind, std::size_t start, std::string text = {}) {
        auto e = std::make_unique<Expr>();
        e->kind = kind;
        e->text = std::move(text);
        e->offset = start;
        return e;
    }
    // Spans from the node's start offset to the end of the last consumed token, so for a - b - c
    // the outer node's source is the whole a - b - c.
    void Finish(Expr& e) { e.source = std::string(sql_.substr(e.offset, last_end_ - e.offset)); }

    ExprPtr ParseExpr() { return ParseOr(); }

    // Each binary level loops to build a left-leaning tree while keeping the first operand's
    // offset: a OR b OR c becomes (a OR b) OR c, and every node's source starts at a.
    ExprPtr ParseOr() {
        const std::size_t start = Peek().offset;
        auto left = ParseAnd();
        while (AcceptWord("OR")) {
            auto node = Node(ExprKind::kBinary, start, "OR");
            node->args.push_back(std::move(left));
            node->args.push_back(ParseAnd());
            Finish(*node);
            left = std::move(node);
        }
        return left;
    }

    ExprPtr ParseAnd() {
        const std::size_t start = Peek().offset;
        auto left = ParseNot();
        while (AcceptWord("AND")) {
            auto node = Node(ExprKind::kBinary, start, "AND");
            node->args.push_back(std::move(left));
            node->args.push_back(ParseNot());
            Finish(*node);
            left = std::move(node);
        }
        return left;
    }

    // NOT binds more loosely than comparisons, so NOT a = b negates the comparison; the recursion
    // lets NOT NOT a nest.
    ExprPtr ParseNot() {
        const std::size_t start = Peek().offset;
        if (AcceptWord("NOT")) {
            auto node = Node(ExprKind::kUnary, start, "NOT");
            node->args.push_back(ParseNot());
            Finish(*node);
            return node;
        }
        return ParseComparison();
    }

    ExprPtr ParseComparison() {
        const std::size_t start = Peek().offset;
        auto left = ParseAdditive();
        // At most one comparison is taken: in a = b = c the second = is left for the caller and
        // fails there.
        if (IsOp("=") || IsOp("<>") || IsOp("<") || IsOp(">") || IsOp("<=") || IsOp(">=")) {
            auto node = Node(ExprKind::kBinary, start, Advance().text);
            // The operator has already been consumed, so the error position points at the ANY, ALL
            // or SOME word.
            if (IsWord("ANY") || IsWord("ALL") || IsWord("SOME")) Unsupported("comparison with ANY/ALL/SOME");
            node->args.push_back(std::move(left));
            node->args.push_back(ParseAdditive());
            Finish(*node);
            return node;
        }
        // IS [NOT] NULL keeps the operand as the only argument and records the NOT in negated.
        if (IsWord("IS")) {
            Advance();
            auto node = Node(ExprKind::kIsNull, start);
            node->negated = AcceptWord("NOT");
            ExpectWord("NULL");
            node->args.push_back(std::move(left));
            Finish(*node);
            return node;
        }
        // NOT is taken here only when BETWEEN, IN or LIKE follows it; any other NOT stays
        // unconsumed and the operand is returned as it stands.
        const bool negated = IsWord("NOT") && (IsWord("BETWEEN", 1) || IsWord("IN", 1) || IsWord("LIKE", 1));
        if (negated) Advance();
        if (AcceptWord("BETWEEN")) {
            auto node = Node(ExprKind::kBetween, start);
            node->negated = negated;
            node->args.push_back(std::move(left));
            // Bounds are parsed at the additive level so that the AND between them is BETWEEN's
            // separator, not a logical AND: a BETWEEN 1 AND 5 AND b gives BETWEEN(a, 1, 5), which
            // ParseAnd then combines with b.
            node->args.push_back(ParseAdditive());
            ExpectWord("AND");
            node->args.push_back(ParseAdditive());
            Finish(*node);
            return node;
        }
        if (AcceptWord("IN")) {
            // args[0] is the tested value. A list adds its elements after it, while IN (SELECT
            // ...) puts the query in subquery and leaves a single arg.
            auto node = Node(ExprKind::kIn, start);
            node->negated = negated;
            node->args.push_back(std::move(left));
            ExpectOp("(");
            if (IsWord("SELECT")) {
                node->subquery = ParseQuery();
            } else {
                do {
                    node->args.push_back(ParseExpr());
                } while (AcceptOp(","));
            }
            ExpectOp(")");
            Finish(*node);
            return node;
        }
        if (AcceptWord("LIKE")) {
            auto node = Node(ExprKind::kLike, start);
            node->negated = negated;
            node->args.push_back(std::move(left));
            node->args.push_back(ParseAdditive());
            // ESCAPE adds a third argument; without it args holds only the value and the pattern.
            if (AcceptWord("ESCAPE")) node->args.push_back(ParseAdditive());
            Finish(*node);
            return node;
        }
        return left;
    }

    // + - and || share one level in Oracle, left to right.
    ExprPtr ParseAdditive() {
        const std::size_t start = Peek().offset;
        auto left = ParseMultiplicative();
        while (IsOp("+") || IsOp("-") || IsOp("||")) {
            auto node = Node(ExprKind::kBinary, start, Advance().text);
            node->args.push_back(std::move(left));
            node->args.push_back(ParseMultiplicative());
            Finish(*node);
            left = std::move(node);
        }
        return left;
    }

    ExprPtr ParseMultiplicative() {
        const std::size_t start = Peek().offset;
        auto left = ParseUnary();
        // * and / bind more tightly than +, so a + b * c gives a + (b * c), because ParseAdditive
        // takes its operands from here.
        while (IsOp("*") || IsOp("/")) {
            auto node = Node(ExprKind::kBinary, start, Advance().text);
            node->args.push_back(std::move(left));
            node->args.push_back(ParseUnary());
            Finish(*node);
            left = std::move(node);
        }
        return left;
    }

    ExprPtr ParseUnary() {
        const std::size_t start = Peek().offset;
        // Signs nest through the recursion, so - + a becomes two unary nodes.
        if (IsOp("-") || IsOp("+")) {
            auto node = Node(ExprKind::kUnary, start, Advance().text);
            node->args.push_back(ParseUnary());
            Finish(*node);
            return node;
        }
        auto e = ParsePrimary();
        // The (+) check runs after a full primary, so t.col(+) gets the outer-join message;
        // ParseColumnOrFunction leaves a qualified column followed by (+) for this check.
        if (IsOp("(") && IsOp("+", 1) && IsOp(")", 2))
            Unsupported("the outer-join operator (+); use LEFT JOIN");
        return e;
    }

    ExprPtr ParsePrimary() {
        const Token& t = Peek();
        const std::size_t start = t.offset;
        switch (t.type) {
            case Token::Type::kNumber: {
                auto e = Node(ExprKind::kNumber, start, Advance().text);
                Finish(*e);
                return e;
            }
            case Token::Type::kString: {
                auto e = Node(ExprKind::kString, start, Advance().text);
                Finish(*e);
                return e;
            }
            // Among operators only ( can start an operand. Any other operator goes to Unexpected,
            // which never returns, so no case falls through.
            case Token::Type::kOperator:
                if (AcceptOp("(")) {
                    if (IsWord("SELECT")) {
                        auto e = Node(ExprKind::kSubquery, start);
                        e->subquery = ParseQuery();
                        ExpectOp(")");
                        Finish(*e);
                        return e;
                    }
                    auto inner = ParseExpr();
                    // A comma here means a row value such as (a, b), which is rejected.
                    if (IsOp(",")) Unsupported("a list of values in parentheses");
                    ExpectOp(")");
                    // The inner node is returned unchanged, so its offset and source exclude the
                    // parentheses; an enclosing node still starts at the ( through its own start
                    // offset.
                    return inner;
                }
                Unexpected();
            // A quoted identifier is never a keyword, so it goes straight to column parsing.
            case Token::Type::kQuotedIdentifier:
                return ParseColumnOrFunction();
            case Token::Type::kIdentifier:
                break;
            case Token::Type::kEnd:
                Unexpected();
        }
        // Plain identifiers are matched against keywords in upper case before being read as a
        // column or function name.
        const std::string word = Upper(t.text);
        if (word == "NULL") {
            Advance();
            auto e = Node(ExprKind::kNull, start);
            Finish(*e);
            return e;
        }
        if (word == "CURRENT_DATE" || word == "SYSDATE") {
            Advance();
            auto e = Node(ExprKind::kCurrentDate, start, word);
            Finish(*e);
            return e;
        }
        // DATE is a literal only when a string token follows it, and the node's text is that
        // string's token text; otherwise DATE is read as a name.
        if (word == "DATE" && Peek(1).type == Token::Type::kString) {
            Advance();
            auto e = Node(ExprKind::kDateLiteral, start, Advance().text);
            Finish(*e);
            return e;
        }
        if (word == "CASE") return ParseCase();
        if (word == "EXISTS") {
            Advance();
            auto e = Node(ExprKind::kExists, start);
            ExpectOp("(");
            e->subquery = ParseQuery();
            ExpectOp(")");
            Finish(*e);
            return e;
        }
        // CURRENT_TIMESTAMP and LOCALTIMESTAMP are rejected along with the unsupported words,
        // while CURRENT_DATE and SYSDATE above are accepted.
        if (word == "CURRENT_TIMESTAMP" || word == "LOCALTIMESTAMP" || IsUnsupportedWord(word))
            Unsupported(word);
        // Any remaining reserved word, such as FROM where an operand belongs, cannot start an
        // expression.
        if (IsReserved(word)) Unexpected();
        return ParseColumnOrFunction();
    }

    ExprPtr ParseColumnOrFunction() {
        const std::size_t start = Peek().offset;
        bool quoted = false;
        std::string name = ExpectName(&quoted);
        // Only an unquoted name followed by ( is a function call, and its name is upper-cased; a
        // quoted name always becomes a column.
        if (!quoted && IsOp("(")) return ParseFunction(Upper(name), start);
        auto e = Node(ExprKind::kColumn, start);
        // With a dot the first name becomes the qualifier and the second the column; quoted then
        // describes only the column part.
        if (AcceptOp(".")) {
            e->qualifier = std::move(name);
            bool column_quoted = false;
            name = ExpectName(&column_quoted);
            quoted = column_quoted;
            // A third name part is rejected, and so is a qualified name called like a function,
            // except that ( + ) is left for ParseUnary.
            if (IsOp(".")) Unsupported("a schema-qualified column");
            if (IsOp("(") && !(IsOp("+", 1) && IsOp(")", 2))) Unsupported("a package function call");
        }
        e->text = std::move(name);
        e->quoted = quoted;
        Finish(*e);
        return e;
    }

    ExprPtr ParseFunction(std::string name, std::size_t start) {
        auto e = Node(ExprKind::kFunction, start, std::move(name));
        ExpectOp("(");
        // DISTINCT sets the flag, as in COUNT(DISTINCT x); ALL is consumed without effect.
        if (AcceptWord("DISTINCT"))
            e->distinct = true;
        else
            AcceptWord("ALL");
        // A star becomes a single kStar argument; Finish is never called on it, so it has no
        // source text. An empty list such as f() leaves args empty.
        if (IsOp("*")) {
            const std::size_t at = Peek().offset;
            Advance();
            e->args.push_back(Node(ExprKind::kStar, at, "*"));
        } else if (!IsOp(")")) {
            do {
                e->args.push_back(ParseExpr());
            } while (AcceptOp(","));
        }
        ExpectOp(")");
        // Analytic and ordered-set clauses are rejected right after the closing parenthesis.
        if (IsWord("OVER")) Unsupported("analytic functions (OVER)");
        if (IsWord("KEEP") || IsWord("WITHIN")) Unsupported(Upper(Peek().text) + " clauses");
        Finish(*e);
        return e;
    }

    ExprPtr ParseCase() {
        const std::size_t start = Peek().offset;
        ExpectWord("CASE");
        auto e = Node(ExprKind::kCase, start);
        // Anything before the first WHEN is the simple-CASE operand. Args are laid out as the
        // optional operand, then WHEN and THEN pairs, then the optional else: CASE x WHEN 1 THEN
        // 'a' ELSE 'b' END gives args x, 1, 'a', 'b' with has_operand and has_else set.
        if (!IsWord("WHEN")) {
            e->has_operand = true;
            e->args.push_back(ParseExpr());
        }
        // At least one WHEN is required, whether or not an operand came first.
        if (!IsWord("WHEN")) Fail(Peek().offset, "expected WHEN");
        while (AcceptWord("WHEN")) {
            e->args.push_back(ParseExpr());
            ExpectWord("THEN");
            e->args.push_back(ParseExpr());
        }
        if (AcceptWord("ELSE")) {
            e->has_else = true;
            e->args.push_back(ParseExpr());
        }
        ExpectWord("END");
        Finish(*e);
        return e;
    }

    // Fail and Finish slice the caller's text through this view, using token offsets.
    std::string_view sql_;
    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
    std::size_t last_end_ = 0;
};

}  // namespace

// Returns the parsed statement, which owns its whole tree, or throws TranslationError.
std::unique_ptr<Select> ParseSelect(std::string_view sql) { return Parser(sql).Run(); }

}  // namespace vdb::sql
