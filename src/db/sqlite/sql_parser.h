#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/sqlite/sql_tokenizer.h"

namespace vdb::sql {

struct Select;

enum class ExprKind {
    kNumber,  // text: as written
    kString,  // text: the value
    kNull,
    kDateLiteral,  // DATE 'YYYY-MM-DD'; text: the value
    kColumn,       // text: column, qualifier: table alias or name ("" when none)
    kStar,         // the * of COUNT(*)
    kUnary,        // text: "-", "+" or "NOT"; args[0]
    kBinary,       // text: + - * / || = <> < > <= >= AND OR; args[0], args[1]
    kBetween,      // args: value, low, high
    kIn,           // args[0] IN (args[1..]) or IN (subquery)
    kIsNull,       // args[0]
    kLike,         // args: value, pattern[, escape]
    kFunction,     // text: upper-case name; args; distinct for aggregates
    kCase,         // args: [operand,] when, then, ..., [else]; see has_operand/has_else
    kSubquery,     // scalar subquery
    kExists,       // EXISTS (subquery)
    kCurrentDate,  // CURRENT_DATE or SYSDATE
};

struct Expr {
    ExprKind kind = ExprKind::kNull;
    std::string text;
    std::string qualifier;
    bool quoted = false;    // column name given in double quotes
    bool negated = false;   // NOT BETWEEN, NOT IN, NOT LIKE, NOT EXISTS, IS NOT NULL
    bool distinct = false;  // COUNT(DISTINCT x)
    bool has_operand = false;
    bool has_else = false;
    std::vector<std::unique_ptr<Expr>> args;
    std::unique_ptr<Select> subquery;
    std::size_t offset = 0;  // start in the SQL text
    std::string source;      // the expression as written
};
using ExprPtr = std::unique_ptr<Expr>;

struct SelectItem {
    ExprPtr expr;                // null for * and t.*
    std::string star_qualifier;  // t of t.*
    std::string alias;
    bool alias_quoted = false;
};

enum class JoinType { kFirst, kComma, kInner, kLeft, kRight, kFull, kCross };

struct TableRef {
    JoinType join = JoinType::kFirst;
    std::string name;  // table name (schema prefix dropped); "" for a subquery
    bool name_quoted = false;
    std::unique_ptr<Select> subquery;
    std::string alias;
    ExprPtr on;
    std::size_t offset = 0;
};

struct OrderItem {
    ExprPtr expr;
    bool descending = false;
    enum class Nulls { kDefault, kFirst, kLast } nulls = Nulls::kDefault;
};

struct Select {
    bool distinct = false;
    std::vector<SelectItem> items;
    std::vector<TableRef> from;
    ExprPtr where;
    std::vector<ExprPtr> group_by;
    ExprPtr having;
    // Compound query: this select, then `set_operator` and `next`.
    std::string set_operator;  // UNION, UNION ALL, INTERSECT, MINUS
    std::unique_ptr<Select> next;
    std::vector<OrderItem> order_by;  // on the first select of a chain only
    std::size_t offset = 0;
};

// Parses one Oracle SELECT statement (an optional trailing ";" is allowed).
// Throws vdb::TranslationError naming what is not supported and where.
std::unique_ptr<Select> ParseSelect(std::string_view sql);

}  // namespace vdb::sql
