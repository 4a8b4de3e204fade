/*
 * Translates one parsed Oracle SELECT into SQLite SQL text plus the name and Oracle type of each
 * result column. Run parses the text, and TranslateQuery sends each select of a compound chain
 * through TranslateCore. TranslateCore builds the FROM clause and a Scope of visible tables from
 * the Catalog first, then emits the select items, WHERE, GROUP BY and HAVING through Emit. Emit
 * returns a Typed value for each expression, and comparisons and arithmetic call Align, ToDate and
 * ToNumber to turn text literals into dates or numbers during translation. Subqueries in
 * expressions get a Scope whose parent is the enclosing one, so outer columns resolve through the
 * chain, and Oracle-specific behaviour is emitted as calls to ora_* SQL functions.
 */
#include "db/sqlite/sql_translator.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/date_time.h"
#include "db/errors.h"
#include "db/oracle_date_format.h"
#include "db/sqlite/sql_parser.h"

namespace vdb {
namespace {

using sql::Expr;
using sql::ExprKind;
using sql::JoinType;
using sql::Select;

// Upper-cases byte by byte with std::toupper; used to turn unquoted names into the stored
// upper-case form.
std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Case-blind byte comparison, used for every qualifier and column name match, so the lookups
// themselves ignore quoting.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Identifiers are always emitted in double quotes (the SQLite connection
// turns off its "unknown quoted name is a string" fallback); unquoted Oracle
// names are upper-case, as Oracle stores them.
std::string QuoteName(std::string_view name) { return "\"" + std::string(name) + "\""; }

// Doubles each quote and wraps the result: it's becomes 'it''s'.
std::string QuoteText(std::string_view value) {
    std::string out = "'";
    for (char c : value) {
        if (c == '\'') out.push_back('\'');
        out.push_back(c);
    }
    out.push_back('\'');
    return out;
}

int CharacterCount(std::string_view text) {
    int n = 0;
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "é", two bytes,
    // counts as 1.
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// The name Oracle gives a select item without an alias: the expression as
// written, upper-case outside string literals, without white space.
std::string DefaultName(std::string_view source) {
    // A quote toggles in_literal and is always kept, so "sum( a ) || 'x y'" becomes SUM(A)||'x y';
    // a doubled quote toggles twice and stays inside the literal.
    std::string out;
    bool in_literal = false;
    for (char c : source) {
        if (c == '\'') in_literal = !in_literal;
        if (in_literal || c == '\'') {
            out.push_back(c);
        } else if (!std::isspace(static_cast<unsigned char>(c))) {
            out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        }
    }
    return out;
}

// An expression as translated: its SQLite text, its Oracle type, and whether it is a constant, so
// that conversions of constants can happen here rather than at run time.
struct Typed {
    enum class Literal { kNone, kText, kNumber, kNull };
    std::string sql;
    OracleType type;
    Literal literal = Literal::kNone;
    std::string text;  // value of a text literal
};

// One FROM entry as seen by name resolution, holding the columns it provides.
struct ScopeTable {
    std::string qualifier;  // alias, else table name; "" for an unnamed subquery
    std::vector<CatalogColumn> columns;
};

// The tables visible at one query level, with parent pointing to the enclosing query's scope for
// correlated references.
struct Scope {
    std::vector<ScopeTable> tables;
    const Scope* parent = nullptr;
};

class Translator {
public:
    Translator(std::string_view sql, Catalog& catalog, std::int64_t now)
        : sql_(sql), catalog_(catalog), now_(now - ((now % 1000) + 1000) % 1000) {
        // The year of now is what the RR year format and TO_DATE resolve two-digit years against.
        reference_year_ = FromTimeline(now_).year;
    }

    Translation Run() {
        // ParseSelect throws on any syntax it does not support, before any catalog lookup happens.
        const auto select = sql::ParseSelect(sql_);
        Translation result;
        // The result columns are those of the first select; later blocks of a compound only have
        // their column count checked.
        result.sql = TranslateQuery(*select, nullptr, &result.columns);
        return result;
    }

private:
    [[noreturn]] void Fail(std::size_t at, const std::string& what) const {
        // All translation errors name the position in the original SQL text.
        throw TranslationError("SQL error at " + DescribePosition(sql_, at) + ": " + what);
    }

    // ---- queries -------------------------------------------------------
    std::string TranslateQuery(const Select& first, const Scope* parent, std::vector<OutputColumn>* columns) {
        // The first select's scope is kept so ORDER BY can resolve against its tables after all
        // blocks are translated.
        Scope first_scope;
        std::string out = TranslateCore(first, parent, columns, &first_scope);
        for (const Select* s = &first; s->next; s = s->next.get()) {
            std::vector<OutputColumn> other;
            Scope scope;
            // Every block of the chain gets its own scope with the same parent.
            const std::string part = TranslateCore(*s->next, parent, &other, &scope);
            if (other.size() != columns->size())
                Fail(s->next->offset, "query block has incorrect number of result columns");
            // Oracle's MINUS is SQLite's EXCEPT; UNION, UNION ALL and INTERSECT pass through
            // unchanged.
            out += s->set_operator == "MINUS" ? " EXCEPT " : " " + s->set_operator + " ";
            out += part;
        }
        if (!first.order_by.empty()) {
            out += " ORDER BY ";
            bool comma = false;
            for (const sql::OrderItem& item : first.order_by) {
                if (comma) out += ", ";
                comma = true;
                out += OrderTerm(*item.expr, *columns, first_scope, first.next != nullptr);
                out += item.descending ? " DESC" : " ASC";
                // Without an explicit choice, nulls go last ascending and first descending, as
                // Oracle sorts NULL as the largest value; the choice is always written out so
                // SQLite's own default never applies.
                const bool nulls_first = item.nulls == sql::OrderItem::Nulls::kDefault
                                             ? item.descending
                                             : item.nulls == sql::OrderItem::Nulls::kFirst;
                out += nulls_first ? " NULLS FIRST" : " NULLS LAST";
            }
        }
        return out;
    }

    // Unqualified names that match a result column name exactly become that column's alias; a
    // number is a 1-based position checked against the column count, so ORDER BY 3 over two
    // columns fails and "1.5" fails because from_chars stops at the dot. Compound queries allow
    // only these two forms; otherwise the expression is emitted against the first select's scope.
    std::string OrderTerm(const Expr& e, const std::vector<OutputColumn>& columns, const Scope& scope,
                          bool compound) {
        if (e.kind == ExprKind::kColumn && e.qualifier.empty()) {
            const std::string wanted = e.quoted ? e.text : Upper(e.text);
            for (const OutputColumn& c : columns) {
                if (c.name == wanted) return QuoteName(c.name);
            }
        }
        if (e.kind == ExprKind::kNumber) {
            int position = 0;
            const auto res = std::from_chars(e.text.data(), e.text.data() + e.text.size(), position);
            if (res.ptr != e.text.data() + e.text.size() || position < 1 ||
                position > static_cast<int>(columns.size()))
                Fail(e.offset, "ORDER BY position " + e.text + " is out of range");
            return e.text;
        }
        if (compound) Fail(e.offset, "ORDER BY of a compound query must name a result column");
        return Emit(e, scope).sql;
    }

    std::string TranslateCore(const Select& s, const Scope* parent, std::vector<OutputColumn>* columns,
                              Scope* scope) {
        scope->parent = parent;
        // FROM is translated before the items so the scope is filled when the items, WHERE and the
        // rest resolve their columns.
        const std::string from = TranslateFrom(s, *scope);
        std::string out = s.distinct ? "SELECT DISTINCT " : "SELECT ";
        bool comma = false;
        // Writes each item as expr AS "NAME" and records that name and type as a result column.
        auto add = [&](const std::string& expr_sql, const std::string& name, const OracleType& type) {
            if (comma) out += ", ";
            comma = true;
            out += expr_sql + " AS " + QuoteName(name);
            columns->push_back({name, type});
        };
        for (const sql::SelectItem& item : s.items) {
            // A null expression is * or t.*: it expands to every column of each matching table in
            // FROM order, with t matched case-blind. SELECT * with an empty scope, as with FROM
            // DUAL, fails.
            if (!item.expr) {
                bool any = false;
                for (const ScopeTable& table : scope->tables) {
                    if (!item.star_qualifier.empty() && !EqualsNoCase(table.qualifier, item.star_qualifier))
                        continue;
                    any = true;
                    for (const CatalogColumn& c : table.columns)
                        add(ColumnSql(table, c), Upper(c.name), c.type);
                }
                if (!any)
                    Fail(s.offset, item.star_qualifier.empty()
                                       ? "* needs a table in FROM"
                                       : "\"" + Upper(item.star_qualifier) + "\".*: invalid identifier");
                continue;
            }
            const Typed value = Emit(*item.expr, *scope);
            std::string name;
            // Naming order is alias, then bare column name, then DefaultName of the source; quoted
            // names keep their case, so SELECT a+1 gives "A+1" and SELECT x "Total" gives Total.
            if (!item.alias.empty()) {
                name = item.alias_quoted ? item.alias : Upper(item.alias);
            } else if (item.expr->kind == ExprKind::kColumn) {
                name = item.expr->quoted ? item.expr->text : Upper(item.expr->text);
            } else {
                name = DefaultName(item.expr->source);
            }
            // A bare NULL is described as an empty text column.
            add(value.sql, name,
                value.literal == Typed::Literal::kNull && value.type.base == OracleType::Base::kUnknown
                    ? OracleType::Varchar2(0)
                    : value.type);
        }
        // from is empty when the query reads only DUAL, so SELECT 1 FROM DUAL becomes SELECT 1 AS
        // "1".
        if (!from.empty()) out += " FROM " + from;
        if (s.where) out += " WHERE " + Emit(*s.where, *scope).sql;
        if (!s.group_by.empty()) {
            out += " GROUP BY ";
            for (std::size_t i = 0; i < s.group_by.size(); ++i) {
                if (i > 0) out += ", ";
                out += Emit(*s.group_by[i], *scope).sql;
            }
        }
        if (s.having) out += " HAVING " + Emit(*s.having, *scope).sql;
        return out;
    }

    std::string TranslateFrom(const Select& s, Scope& scope) {
        std::string out;
        for (const sql::TableRef& ref : s.from) {
            // The first entry gets no separator; every later one is prefixed with a comma or its
            // join keyword.
            switch (ref.join) {
                case JoinType::kFirst:
                    break;
                case JoinType::kComma:
                    out += ", ";
                    break;
                case JoinType::kInner:
                    out += " JOIN ";
                    break;
                case JoinType::kLeft:
                    out += " LEFT JOIN ";
                    break;
                case JoinType::kRight:
                    out += " RIGHT JOIN ";
                    break;
                case JoinType::kFull:
                    out += " FULL JOIN ";
                    break;
                case JoinType::kCross:
                    out += " CROSS JOIN ";
                    break;
            }
            ScopeTable table;
            if (ref.subquery) {
                std::vector<OutputColumn> inner;
                // A FROM subquery is translated with no parent scope, so it cannot see the other
                // FROM tables or an outer query. Its result columns become the table's columns,
                // and its qualifier stays empty unless it has an alias.
                out += "(" + TranslateQuery(*ref.subquery, nullptr, &inner) + ")";
                for (OutputColumn& c : inner) table.columns.push_back({c.name, c.type});
            } else {
                // Unquoted table names are upper-cased before the catalog lookup, so emp looks up
                // EMP.
                const std::string name = ref.name_quoted ? ref.name : Upper(ref.name);
                const std::vector<CatalogColumn>* columns = catalog_.FindTable(name);
                // DUAL is accepted only when the catalog has no such table and it is the only FROM
                // entry; the whole FROM clause is then dropped.
                if (columns == nullptr && name == "DUAL" && s.from.size() == 1) return "";
                if (columns == nullptr) Fail(ref.offset, "table or view \"" + name + "\" does not exist");
                table.columns = *columns;
                table.qualifier = name;
                out += QuoteName(name);
            }
            // An alias replaces the table name as qualifier, so after FROM emp e only e matches.
            // It is emitted upper-cased, which is the form ColumnSql uses when it qualifies
            // columns.
            if (!ref.alias.empty()) {
                table.qualifier = ref.alias;
                out += " AS " + QuoteName(Upper(ref.alias));
            }
            scope.tables.push_back(std::move(table));
            // ON is emitted after this table joins the scope, so the condition can use it and
            // every earlier table.
            if (ref.on) out += " ON " + Emit(*ref.on, scope).sql;
        }
        return out;
    }

    // Column SQL is qualified with the upper-cased qualifier when there is one; an unnamed
    // subquery's columns are emitted bare.
    static std::string ColumnSql(const ScopeTable& table, const CatalogColumn& column) {
        const std::string name = QuoteName(column.name);
        return table.qualifier.empty() ? name : QuoteName(Upper(table.qualifier)) + "." + name;
    }

    // Searches the innermost scope first, then each parent, and the first scope with a match wins.
    // Inside one scope, two matching columns fail as ambiguous. With a qualifier, only the first
    // table carrying it is searched, and a missing column there fails at once rather than looking
    // outward. Column names match case-blind even when quoted.
    Typed ResolveColumn(const Expr& e, const Scope& scope) {
        const std::string shown = (e.qualifier.empty() ? "" : "\"" + Upper(e.qualifier) + "\".") + "\"" +
                                  (e.quoted ? e.text : Upper(e.text)) + "\"";
        for (const Scope* s = &scope; s != nullptr; s = s->parent) {
            const ScopeTable* found_table = nullptr;
            const CatalogColumn* found = nullptr;
            for (const ScopeTable& table : s->tables) {
                if (!e.qualifier.empty() && !EqualsNoCase(table.qualifier, e.qualifier)) continue;
                for (const CatalogColumn& c : table.columns) {
                    if (!EqualsNoCase(c.name, e.text)) continue;
                    if (found != nullptr) Fail(e.offset, "column " + shown + " is ambiguously defined");
                    found = &c;
                    found_table = &table;
                }
                if (!e.qualifier.empty()) {
                    if (found == nullptr) Fail(e.offset, shown + ": invalid identifier");
                    break;
                }
            }
            if (found != nullptr) return {ColumnSql(*found_table, *found), found->type, {}, {}};
        }
        // No scope in the chain had the column.
        Fail(e.offset, shown + ": invalid identifier");
    }

    // ---- type alignment --------------------------------------------------
    // Oracle converts text to the type of the other operand when one side
    // is a DATE or a NUMBER; literals are converted here, once.
    void ToDate(Typed& value, std::size_t at) {
        // A text literal is read as DD-MON-RR with reference_year_ and replaced by a quoted date
        // literal typed DATE. Text columns and numbers fail, while NULL and untyped values pass
        // unchanged.
        if (value.literal == Typed::Literal::kText) {
            std::int64_t millis = 0;
            std::string error;
            if (!ParseDefaultDateLiteral(value.text, reference_year_, &millis, &error))
                Fail(at, error + " (expected DD-MON-RR, such as 1-Mar-17)");
            value = {QuoteText(FormatIsoDateTime(millis)), OracleType::Date(), {}, {}};
        } else if (value.type.IsText()) {
            Fail(at, "comparing a DATE with text needs TO_DATE(text, format)");
        } else if (value.type.IsNumber()) {
            Fail(at, "inconsistent datatypes: expected DATE got NUMBER");
        }
    }

    void ToNumber(Typed& value, std::size_t at) {
        // Only text literals change; columns and other expressions keep their SQL and type.
        if (value.literal != Typed::Literal::kText) return;
        const std::string& t = value.text;
        // Only spaces are trimmed, and a text of spaces alone fails.
        std::size_t start = t.find_first_not_of(' ');
        std::size_t end = t.find_last_not_of(' ');
        if (start == std::string::npos) Fail(at, "invalid number '" + t + "'");
        const std::string trimmed = t.substr(start, end - start + 1);
        double number = 0;
        // A leading '+' is skipped, both for parsing and in the emitted SQL.
        const char* first = trimmed.data() + (trimmed[0] == '+' ? 1 : 0);
        const auto res = std::from_chars(first, trimmed.data() + trimmed.size(), number);
        if (res.ec != std::errc() || res.ptr != trimmed.data() + trimmed.size())
            Fail(at, "invalid number '" + t + "'");
        // The emitted SQL is the text as written, not the parsed double: ' +.5 ' becomes .5, and
        // the lines below turn it into 0.5; '-.5' becomes -0.5.
        value = {std::string(first, trimmed.data() + trimmed.size()),
                 OracleType::Number(),
                 Typed::Literal::kNumber,
                 {}};
        if (value.sql[0] == '.') value.sql.insert(0, "0");
        if (value.sql[0] == '-' && value.sql[1] == '.') value.sql.insert(1, "0");
    }

    void Align(Typed& a, Typed& b, std::size_t at) {
        // A DATE on either side wins, and a NULL literal is never converted. Otherwise a NUMBER
        // side turns the other side's text literal into a number, so date_col = '1-Mar-17' parses
        // the literal, and n = ' 42 ' becomes 42. Two texts are left as they are.
        if (a.type.IsDate() && !b.type.IsDate() && b.literal != Typed::Literal::kNull)
            ToDate(b, at);
        else if (b.type.IsDate() && !a.type.IsDate() && a.literal != Typed::Literal::kNull)
            ToDate(a, at);
        else if (a.type.IsNumber())
            ToNumber(b, at);
        else if (b.type.IsNumber())
            ToNumber(a, at);
    }

    // ---- expressions ----------------------------------------------------
    Typed Emit(const Expr& e, const Scope& scope) {
        switch (e.kind) {
            case ExprKind::kNumber: {
                std::string text = e.text;
                // A bare leading or trailing dot gets a zero: ".5" gives 0.5 and "5." gives 5.0.
                if (text[0] == '.') text.insert(0, "0");
                if (text.back() == '.') text.push_back('0');
                return {text, OracleType::Number(), Typed::Literal::kNumber, {}};
            }
            case ExprKind::kString:
                // An empty string literal is NULL, as in Oracle.
                if (e.text.empty()) return {"NULL", OracleType::Char(0), Typed::Literal::kNull, {}};
                // The text type's length is the character count, so 'héllo' is CHAR(5).
                return {QuoteText(e.text), OracleType::Char(CharacterCount(e.text)), Typed::Literal::kText,
                        e.text};
            case ExprKind::kNull:
                // A NULL has no type; a bare NULL select item is later described as VARCHAR2(0).
                return {"NULL", OracleType{}, Typed::Literal::kNull, {}};
            case ExprKind::kDateLiteral: {
                std::int64_t millis = 0;
                // A DATE literal must be exactly ten characters and a valid ISO date.
                if (e.text.size() != 10 || !ParseIsoDateTime(e.text, &millis))
                    Fail(e.offset, "DATE literal '" + e.text + "' must be 'YYYY-MM-DD'");
                return {QuoteText(FormatIsoDateTime(millis)), OracleType::Date(), {}, {}};
            }
            case ExprKind::kCurrentDate:
                // now_ is fixed in the constructor, so every CURRENT_DATE in one statement becomes
                // the same literal.
                return {QuoteText(FormatIsoDateTime(now_)), OracleType::Date(), {}, {}};
            case ExprKind::kColumn:
                return ResolveColumn(e, scope);
            case ExprKind::kStar:
                Fail(e.offset, "* is only allowed in COUNT(*)");
            case ExprKind::kUnary:
                return EmitUnary(e, scope);
            case ExprKind::kBinary:
                return EmitBinary(e, scope);
            case ExprKind::kBetween: {
                Typed value = Emit(*e.args[0], scope);
                Typed low = Emit(*e.args[1], scope);
                Typed high = Emit(*e.args[2], scope);
                // The value is aligned with each bound separately, so BETWEEN '1-Jan-17' AND
                // date_col converts the literals against the date column.
                Align(value, low, e.args[1]->offset);
                Align(value, high, e.args[2]->offset);
                return Condition("(" + value.sql + (e.negated ? " NOT" : "") + " BETWEEN " + low.sql +
                                 " AND " + high.sql + ")");
            }
            case ExprKind::kIn: {
                Typed value = Emit(*e.args[0], scope);
                std::string list;
                if (e.subquery) {
                    std::vector<OutputColumn> columns;
                    // The subquery sees this scope as its parent and must return exactly one
                    // column.
                    list = TranslateQuery(*e.subquery, &scope, &columns);
                    if (columns.size() != 1) Fail(e.offset, "too many values in the IN subquery");
                } else {
                    for (std::size_t i = 1; i < e.args.size(); ++i) {
                        Typed item = Emit(*e.args[i], scope);
                        // Each list item is aligned against a copy, so only the item's conversion
                        // is kept and the tested value's SQL stays as emitted.
                        Typed probe = value;
                        Align(probe, item, e.args[i]->offset);
                        if (i > 1) list += ", ";
                        list += item.sql;
                    }
                }
                return Condition("(" + value.sql + (e.negated ? " NOT IN (" : " IN (") + list + "))");
            }
            case ExprKind::kIsNull:
                return Condition("(" + Emit(*e.args[0], scope).sql +
                                 (e.negated ? " IS NOT NULL)" : " IS NULL)"));
            case ExprKind::kLike: {
                // Both operands pass through TextOperand, so numbers and dates are compared in
                // their text forms; the escape is emitted unchanged.
                std::string out = "(" + TextOperand(Emit(*e.args[0], scope)) +
                                  (e.negated ? " NOT LIKE " : " LIKE ") +
                                  TextOperand(Emit(*e.args[1], scope));
                if (e.args.size() > 2) out += " ESCAPE " + Emit(*e.args[2], scope).sql;
                return Condition(out + ")");
            }
            case ExprKind::kFunction:
                return EmitFunction(e, scope);
            case ExprKind::kCase:
                return EmitCase(e, scope);
            case ExprKind::kSubquery: {
                std::vector<OutputColumn> columns;
                const std::string inner = TranslateQuery(*e.subquery, &scope, &columns);
                if (columns.size() != 1) Fail(e.offset, "too many values in a scalar subquery");
                // A scalar subquery takes the type of its single result column.
                return {"(" + inner + ")", columns[0].type, {}, {}};
            }
            case ExprKind::kExists: {
                std::vector<OutputColumn> columns;
                // The EXISTS subquery's column count is not checked.
                return Condition("(EXISTS (" + TranslateQuery(*e.subquery, &scope, &columns) + "))");
            }
        }
        // Reached only for a kind value outside the enumeration.
        Fail(e.offset, "unsupported expression");
    }

    // Comparisons and logic are typed NUMBER(1,0).
    static Typed Condition(std::string sql) { return {std::move(sql), OracleType::Number(1, 0), {}, {}}; }

    // A value used where Oracle wants text: numbers and dates in their
    // default text forms.
    static std::string TextOperand(const Typed& value) {
        // Dates use the DD-MON-RR default form, while number literals stay as written because
        // their text is already their Oracle text.
        if (value.type.IsDate()) return "ora_date_to_char(" + value.sql + ", 'DD-MON-RR')";
        if (value.type.IsNumber() && value.literal != Typed::Literal::kNumber)
            return "ora_number_to_char(" + value.sql + ")";
        return value.sql;
    }

    Typed EmitUnary(const Expr& e, const Scope& scope) {
        Typed operand = Emit(*e.args[0], scope);
        // NOT takes any operand; unary + and - take numbers, and a text literal is converted, so
        // -'5' becomes (-5).
        if (e.text == "NOT") return Condition("(NOT " + operand.sql + ")");
        if (operand.type.IsDate()) Fail(e.offset, "inconsistent datatypes: expected NUMBER got DATE");
        ToNumber(operand, e.args[0]->offset);
        // Unary plus keeps the SQL but drops the literal mark, so the result is no longer treated
        // as a constant.
        if (e.text == "+") return {operand.sql, OracleType::Number(), {}, {}};
        return {"(-" + operand.sql + ")", OracleType::Number(), {}, {}};
    }

    // Flattens nested || in left-to-right order, so a||b||c becomes one ora_concat call with three
    // arguments.
    void CollectConcat(const Expr& e, std::vector<const Expr*>& parts) {
        if (e.kind == ExprKind::kBinary && e.text == "||") {
            CollectConcat(*e.args[0], parts);
            CollectConcat(*e.args[1], parts);
        } else {
            parts.push_back(&e);
        }
    }

    Typed EmitBinary(const Expr& e, const Scope& scope) {
        const std::string& op = e.text;
        if (op == "||") {
            std::vector<const Expr*> parts;
            CollectConcat(e, parts);
            std::string out = "ora_concat(";
            int length = 0;
            for (std::size_t i = 0; i < parts.size(); ++i) {
                const Typed part = Emit(*parts[i], scope);
                if (i > 0) out += ", ";
                out += part.type.IsDate() ? TextOperand(part) : part.sql;
                // The result length is estimated as 40 per number, 9 per date (the DD-MON-RR
                // width) and the declared length for text, capped at 4000: 'ab' || n gives 42.
                length += part.type.IsNumber() ? 40 : part.type.IsDate() ? 9 : part.type.length;
            }
            return {out + ")", OracleType::Varchar2(std::min(length, 4000)), {}, {}};
        }
        Typed a = Emit(*e.args[0], scope);
        Typed b = Emit(*e.args[1], scope);
        // AND and OR take their operands as they are, without any alignment.
        if (op == "AND" || op == "OR") return Condition("(" + a.sql + " " + op + " " + b.sql + ")");
        if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=") {
            Align(a, b, e.args[1]->offset);
            return Condition("(" + a.sql + " " + op + " " + b.sql + ")");
        }
        const bool a_date = a.type.IsDate(), b_date = b.type.IsDate();
        // date + n and n + date both become ora_date_add with n converted to a number; date + date
        // fails.
        if (op == "+" && (a_date || b_date)) {
            if (a_date && b_date) Fail(e.offset, "a DATE cannot be added to a DATE");
            Typed& date = a_date ? a : b;
            Typed& days = a_date ? b : a;
            ToNumber(days, e.offset);
            return {"ora_date_add(" + date.sql + ", " + days.sql + ")", OracleType::Date(), {}, {}};
        }
        // date - date gives a NUMBER of days through ora_date_diff, and date - n adds the negated
        // n; n - date reaches the failure below.
        if (op == "-" && a_date) {
            if (b_date) return {"ora_date_diff(" + a.sql + ", " + b.sql + ")", OracleType::Number(), {}, {}};
            ToNumber(b, e.offset);
            return {"ora_date_add(" + a.sql + ", -(" + b.sql + "))", OracleType::Date(), {}, {}};
        }
        if (a_date || b_date) Fail(e.offset, "inconsistent datatypes: expected NUMBER got DATE");
        // Both sides must be numeric here; text literals are converted, while text columns pass
        // through.
        ToNumber(a, e.args[0]->offset);
        ToNumber(b, e.args[1]->offset);
        // Division goes through ora_div; every other operator is written infix.
        if (op == "/") return {"ora_div(" + a.sql + ", " + b.sql + ")", OracleType::Number(), {}, {}};
        return {"(" + a.sql + " " + op + " " + b.sql + ")", OracleType::Number(), {}, {}};
    }

    Typed EmitCase(const Expr& e, const Scope& scope) {
        std::string out = "(CASE";
        std::size_t i = 0;
        Typed operand;
        if (e.has_operand) {
            operand = Emit(*e.args[0], scope);
            out += " " + operand.sql;
            i = 1;
        }
        // With CASE x WHEN 1 THEN 'a' ELSE 'b' END the args are x, 1, 'a', 'b': pairs_end is 3, so
        // only (1, 'a') is a pair and the last argument is the ELSE.
        const std::size_t pairs_end = e.args.size() - (e.has_else ? 1 : 0);
        OracleType type;
        // The result type is that of the first THEN or ELSE with a known type, so a leading THEN
        // NULL does not fix it.
        auto take_type = [&](const Typed& value) {
            if (type.base == OracleType::Base::kUnknown) type = value.type;
        };
        for (; i + 1 < pairs_end; i += 2) {
            Typed when = Emit(*e.args[i], scope);
            if (e.has_operand) {
                // In a simple CASE each WHEN is aligned against a copy of the operand, so only the
                // WHEN's conversion is kept.
                Typed probe = operand;
                Align(probe, when, e.args[i]->offset);
            }
            const Typed then = Emit(*e.args[i + 1], scope);
            take_type(then);
            out += " WHEN " + when.sql + " THEN " + then.sql;
        }
        if (e.has_else) {
            const Typed otherwise = Emit(*e.args.back(), scope);
            take_type(otherwise);
            out += " ELSE " + otherwise.sql;
        }
        return {out + " END)", type, {}, {}};
    }

    void RequireArgs(const Expr& e, std::size_t min, std::size_t max) const {
        // Both bounds are inclusive.
        if (e.args.size() < min || e.args.size() > max)
            Fail(e.offset, "wrong number of arguments to " + e.text);
    }

    std::string FormatArgument(const Expr& e, std::size_t index, const Scope& scope, const char* fallback) {
        // A missing argument gives the fallback; a present one must be a text literal, so the
        // format is known during translation. An empty '' is NULL and therefore fails.
        if (e.args.size() <= index) return fallback;
        const Typed fmt = Emit(*e.args[index], scope);
        if (fmt.literal != Typed::Literal::kText)
            Fail(e.args[index]->offset, e.text + " needs its format as a text literal");
        return fmt.text;
    }

    // A function call with its arguments emitted: what each emitter below
    // works from.
    struct Call {
        // The call and scope are referenced rather than copied; args are already emitted, in
        // argument order.
        const Expr& e;
        const Scope& scope;
        std::vector<Typed> args;

        const std::string& name() const { return e.text; }
        std::string Joined() const {
            std::string out;
            for (std::size_t i = 0; i < args.size(); ++i) out += (i > 0 ? ", " : "") + args[i].sql;
            return out;
        }
    };
    using Emitter = Typed (Translator::*)(Call& call);

    // The Oracle functions the translator knows, by name.
    static const std::unordered_map<std::string_view, Emitter>& FunctionEmitters() {
        // Built once, on first use. Keys are looked up with the function name as the parser gives
        // it, so matching is exact.
        static const std::unordered_map<std::string_view, Emitter> emitters = {
            {"ROUND", &Translator::EmitRoundOrTrunc}, {"TRUNC", &Translator::EmitRoundOrTrunc},
            {"TO_CHAR", &Translator::EmitToChar},     {"TO_DATE", &Translator::EmitToDate},
            {"COALESCE", &Translator::EmitCoalesce},  {"NVL", &Translator::EmitCoalesce},
            {"DECODE", &Translator::EmitDecode},      {"UPPER", &Translator::EmitTextFunction},
            {"LOWER", &Translator::EmitTextFunction}, {"TRIM", &Translator::EmitTextFunction},
            {"LTRIM", &Translator::EmitTextFunction}, {"RTRIM", &Translator::EmitTextFunction},
            {"LENGTH", &Translator::EmitLength},      {"ABS", &Translator::EmitAbs},
            {"COUNT", &Translator::EmitAggregate},    {"SUM", &Translator::EmitAggregate},
            {"AVG", &Translator::EmitAggregate},      {"MIN", &Translator::EmitAggregate},
            {"MAX", &Translator::EmitAggregate},
        };
        return emitters;
    }

    static bool IsAggregate(std::string_view name) {
        const auto found = FunctionEmitters().find(name);
        // Aggregates are recognised by the emitter they map to, so adding a name to the table with
        // EmitAggregate makes it one.
        return found != FunctionEmitters().end() && found->second == &Translator::EmitAggregate;
    }

    Typed EmitFunction(const Expr& e, const Scope& scope) {
        Call call{e, scope, {}};
        // Arguments are emitted before the name is looked up, so an error in an argument is
        // reported before an unknown function.
        for (const auto& arg : e.args) {
            if (arg->kind == ExprKind::kStar) {
                if (e.text != "COUNT") Fail(arg->offset, "* is only allowed in COUNT(*)");
                // A COUNT star is passed on as plain "*" with no type.
                call.args.push_back({"*", OracleType{}, {}, {}});
            } else {
                call.args.push_back(Emit(*arg, scope));
            }
        }
        if (e.distinct && !IsAggregate(e.text)) Fail(e.offset, "DISTINCT is only allowed in aggregates");
        const auto found = FunctionEmitters().find(e.text);
        if (found == FunctionEmitters().end()) Fail(e.offset, "function " + e.text + " is not supported");
        return (this->*found->second)(call);
    }

    Typed EmitRoundOrTrunc(Call& call) {
        const Expr& e = call.e;
        RequireArgs(e, 1, 2);
        const bool round = call.name() == "ROUND";
        // For a DATE, ROUND fails and TRUNC accepts the units DD, DDD and J (DD when absent), all
        // of which truncate to the day.
        if (call.args[0].type.IsDate()) {
            if (round) Fail(e.offset, "ROUND of a DATE is not supported");
            const std::string unit = Upper(FormatArgument(e, 1, call.scope, "DD"));
            if (unit != "DD" && unit != "DDD" && unit != "J")
                Fail(e.offset, "TRUNC of a DATE to '" + unit + "' is not supported");
            return {"ora_trunc_date(" + call.args[0].sql + ")", OracleType::Date(), {}, {}};
        }
        // Every argument's text literal is converted, so ROUND('2.5') becomes ora_round(2.5).
        for (std::size_t i = 0; i < call.args.size(); ++i) ToNumber(call.args[i], e.args[i]->offset);
        const char* fn = round ? "ora_round(" : "ora_trunc(";
        return {fn + call.Joined() + ")", OracleType::Number(), {}, {}};
    }

    Typed EmitToChar(Call& call) {
        const Expr& e = call.e;
        const std::vector<Typed>& args = call.args;
        RequireArgs(e, 1, 2);
        if (args[0].type.IsDate()) {
            // The result length is the longest text the format can produce, and the format model
            // is passed on quoted.
            const std::string model = FormatArgument(e, 1, call.scope, "DD-MON-RR");
            const OracleDateFormat format(model);
            return {"ora_date_to_char(" + args[0].sql + ", " + QuoteText(model) + ")",
                    OracleType::Varchar2(format.MaxLength()),
                    {},
                    {}};
        }
        if (args[0].type.IsNumber()) {
            // A number is converted without a format into VARCHAR2(40).
            if (args.size() > 1) Fail(e.offset, "TO_CHAR of a number with a format is not supported");
            return {"ora_number_to_char(" + args[0].sql + ")", OracleType::Varchar2(40), {}, {}};
        }
        if (args.size() > 1) Fail(e.offset, "TO_CHAR of text takes no format");
        // Text is returned unchanged.
        return args[0];
    }

    Typed EmitToDate(Call& call) {
        const Expr& e = call.e;
        const std::vector<Typed>& args = call.args;
        RequireArgs(e, 1, 2);
        const std::string model = FormatArgument(e, 1, call.scope, "DD-MON-RR");
        const OracleDateFormat format(model);
        // A DATE argument passes unchanged.
        if (args[0].type.IsDate()) return args[0];
        if (args[0].literal == Typed::Literal::kText) {
            std::int64_t millis = 0;
            std::string error;
            // A literal is parsed now with the reference year and current month and becomes a date
            // literal; any other text is converted at run time by ora_to_date.
            if (!format.Parse(args[0].text, reference_year_, FromTimeline(now_).month, &millis, &error))
                Fail(e.offset, error + " (format " + model + ")");
            return {QuoteText(FormatIsoDateTime(millis)), OracleType::Date(), {}, {}};
        }
        return {"ora_to_date(" + args[0].sql + ", " + QuoteText(model) + ")", OracleType::Date(), {}, {}};
    }

    // COALESCE and NVL: the type of the first argument that is not NULL.
    Typed EmitCoalesce(Call& call) {
        const Expr& e = call.e;
        std::vector<Typed>& args = call.args;
        if (call.name() == "NVL")
            RequireArgs(e, 2, 2);
        else
            RequireArgs(e, 2, 1000);
        // The type comes from the first argument that is not a NULL literal, so NVL(hire_date,
        // '1-Mar-17') parses the literal as a date.
        OracleType type;
        for (const Typed& a : args) {
            if (a.literal != Typed::Literal::kNull && type.base == OracleType::Base::kUnknown) type = a.type;
        }
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (args[i].literal == Typed::Literal::kNull) continue;
            if (type.IsDate())
                ToDate(args[i], e.args[i]->offset);
            else if (type.IsNumber())
                ToNumber(args[i], e.args[i]->offset);
        }
        return {"COALESCE(" + call.Joined() + ")", type, {}, {}};
    }

    Typed EmitDecode(Call& call) {
        const Expr& e = call.e;
        std::vector<Typed>& args = call.args;
        // In DECODE(x, 1, 'a', 'b') the args are x, 1, 'a', 'b': the loop makes one WHEN from (1,
        // 'a'), stops at i = 3, and the leftover 'b' becomes the ELSE.
        RequireArgs(e, 3, 1000);
        std::string out = "(CASE";
        OracleType type;
        std::size_t i = 1;
        for (; i + 1 < args.size(); i += 2) {
            Typed probe = args[0];
            Align(probe, args[i], e.args[i]->offset);
            // IS is used instead of =, so a NULL search value matches a NULL x as DECODE does; x's
            // SQL is repeated in each WHEN.
            out += " WHEN " + probe.sql + " IS " + args[i].sql + " THEN " + args[i + 1].sql;
            // The type is that of the first result that is not NULL; the default's type is not
            // considered.
            if (type.base == OracleType::Base::kUnknown && args[i + 1].literal != Typed::Literal::kNull)
                type = args[i + 1].type;
        }
        if (i < args.size()) out += " ELSE " + args[i].sql;
        return {out + " END)", type, {}, {}};
    }

    // UPPER, LOWER, TRIM, LTRIM and RTRIM.
    Typed EmitTextFunction(Call& call) {
        RequireArgs(call.e, 1, 1);
        const std::string& name = call.name();
        const Typed& text = call.args[0];
        // The argument passes through TextOperand, so UPPER of a number column works on its text
        // form.
        const std::string inner = name + "(" + TextOperand(text) + ")";
        // Text keeps its declared length; any other argument is sized as VARCHAR2(40).
        const OracleType type =
            text.type.IsText() ? OracleType::Varchar2(text.type.length) : OracleType::Varchar2(40);
        // Oracle has no empty texts: a trim that leaves nothing is NULL.
        if (name == "UPPER" || name == "LOWER") return {inner, type, {}, {}};
        // TRIM, LTRIM and RTRIM wrap their result in NULLIF, so '   ' trimmed to '' comes out as
        // NULL.
        return {"NULLIF(" + inner + ", '')", type, {}, {}};
    }

    Typed EmitLength(Call& call) {
        RequireArgs(call.e, 1, 1);
        // LENGTH works on the text form, so LENGTH(date_col) measures the DD-MON-RR text.
        return {"LENGTH(" + TextOperand(call.args[0]) + ")", OracleType::Number(), {}, {}};
    }

    Typed EmitAbs(Call& call) {
        RequireArgs(call.e, 1, 1);
        ToNumber(call.args[0], call.e.args[0]->offset);
        return {"ABS(" + call.args[0].sql + ")", OracleType::Number(), {}, {}};
    }

    // COUNT, SUM, AVG, MIN and MAX.
    Typed EmitAggregate(Call& call) {
        const Expr& e = call.e;
        RequireArgs(e, 1, 1);
        const std::string& name = call.name();
        // The single argument is emitted with DISTINCT when the call has it; COUNT(*) appears as
        // COUNT(*).
        const std::string out = name + "(" + (e.distinct ? "DISTINCT " : "") + call.args[0].sql + ")";
        // MIN and MAX keep the argument's type, while COUNT, SUM and AVG are NUMBER, and SUM and
        // AVG refuse dates.
        if (name == "MIN" || name == "MAX") return {out, call.args[0].type, {}, {}};
        if (name == "AVG" || name == "SUM") {
            if (call.args[0].type.IsDate())
                Fail(e.offset, "inconsistent datatypes: expected NUMBER got DATE");
        }
        return {out, OracleType::Number(), {}, {}};
    }

    // sql_ views the caller's text, which TranslateOracleSelect keeps alive for the translator's
    // whole life.
    std::string_view sql_;
    Catalog& catalog_;
    std::int64_t now_;
    // Always replaced in the constructor by the year of now.
    int reference_year_ = 2000;
};

}  // namespace

Translation TranslateOracleSelect(std::string_view oracle_sql, Catalog& catalog, std::int64_t now) {
    // A fresh Translator is used for each statement, so no state carries over between calls.
    return Translator(oracle_sql, catalog, now).Run();
}

}  // namespace vdb
