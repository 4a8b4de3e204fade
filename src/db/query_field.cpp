/*
 * QueryField copies a column's name, Oracle type and kind from the open RowSet when created, and
 * reads values through Query::CurrentCell, so each accessor reflects the query's current record.
 * The text, number, date and variant conversions switch on the cell's stored tag, while the field
 * kind decides how Boolean, integer and date-time values are shown. DisplayText applies
 * display_format_ through the display_format.h pattern helpers and otherwise falls back to AsText.
 */
#include "db/query_field.h"

#include <charconv>

#include "db/display_format.h"
#include "db/errors.h"
#include "db/number_text.h"
#include "db/query.h"

namespace vdb {

int DefaultDisplayWidth(const ColumnDescription& column, const RowSet& rows, std::size_t index) {
    switch (column.kind) {
        case FieldKind::kString:
        case FieldKind::kOther:
            // A declared text length wins; otherwise the longest value seen while the rows were
            // added, which also covers CLOB columns (a text type with length 0).
            if (column.type.IsText() && column.type.length > 0) return column.type.length;
            return static_cast<int>(rows.MaxTextLength(index));
        case FieldKind::kSmallInt:
            return 6;
        case FieldKind::kWord:
            return 5;
        case FieldKind::kInteger:
            return 11;
        case FieldKind::kLargeInt:
            return 15;
        case FieldKind::kDate:
            return 10;
        case FieldKind::kTime:
            return 8;
        case FieldKind::kDateTime:
        case FieldKind::kTimestamp:
            return 19;
        case FieldKind::kBoolean:
            return 5;
        default:
            return 10;
    }
}

QueryField::QueryField(const Query& query, std::size_t index) : query_(query), index_(index) {
    // Rows() is dereferenced at once, so fields can only be built while the query is open, as Open
    // does after setting its rows.
    const RowSet& rows = *query.Rows();
    const ColumnDescription& column = rows.columns()[index];
    name_ = column.name;
    type_ = column.type;
    kind_ = column.kind;
    // The label starts as the column name; if it is later set to "", DisplayName falls back to the
    // name.
    display_label_ = name_;
    display_width_ = DefaultDisplayWidth(column, rows, index);
    alignment_ = IsNumericKind(kind_) ? Alignment::kRight : Alignment::kLeft;
}

const std::string& QueryField::DisplayName() const { return display_label_.empty() ? name_ : display_label_; }

// No value is kept in the field; after Next the same field reads the new record.
const RowSet::Cell& QueryField::cell() const { return query_.CurrentCell(index_); }

bool QueryField::IsNull() const { return cell().tag == RowSet::Tag::kNull; }

void QueryField::AppendText(std::string& out) const {
    const RowSet::Cell& c = cell();
    switch (c.tag) {
        case RowSet::Tag::kNull:
            // NULL appends nothing, so AsText gives "".
            return;
        case RowSet::Tag::kInteger:
            if (kind_ == FieldKind::kBoolean) {
                // Booleans are stored as integers; any nonzero value shows as True.
                out += c.integer != 0 ? "True" : "False";
                return;
            }
            // Float-like fields show whole numbers in the general form too
            // (1E15), as a double; integer fields give every digit.
            if (!IsIntegerKind(kind_) && IsNumericKind(kind_))
                return AppendGeneralNumber(static_cast<double>(c.integer), out);
            // Integer kinds, and kinds that are not numeric, print every digit.
            return AppendInteger(c.integer, out);
        case RowSet::Tag::kDouble:
            return AppendGeneralNumber(c.real, out);
        case RowSet::Tag::kText:
            out += c.text;
            return;
        case RowSet::Tag::kDateTime: {
            if (kind_ == FieldKind::kTime) return AppendLongTime(c.real, out);
            AppendShortDate(c.real, out);
            const std::int64_t millis = SerialToTimeline(c.real);
            // The time is added only for kinds other than kDate and only when the time of day is
            // not midnight to the millisecond.
            const bool midnight = millis % kMillisPerDay == 0;
            if (kind_ != FieldKind::kDate && !midnight) {
                out.push_back(' ');
                AppendLongTime(c.real, out);
            }
            return;
        }
    }
}

std::string QueryField::AsText() const {
    std::string out;
    AppendText(out);
    return out;
}

DateTime QueryField::AsDateTime() const {
    const RowSet::Cell& c = cell();
    // NULL reads as 0; number and text cells throw instead of converting.
    if (c.tag == RowSet::Tag::kNull) return 0;
    if (c.tag == RowSet::Tag::kDateTime) return c.real;
    throw Error("Field '" + name_ + "' is not a date-time field");
}

double QueryField::AsDouble() const {
    const RowSet::Cell& c = cell();
    switch (c.tag) {
        case RowSet::Tag::kNull:
            // NULL reads as 0.
            return 0;
        case RowSet::Tag::kInteger:
            return static_cast<double>(c.integer);
        case RowSet::Tag::kDouble:
        case RowSet::Tag::kDateTime:
            return c.real;
        case RowSet::Tag::kText: {
            const std::string_view text = c.text;
            double value = 0;
            const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
            // The whole text must parse: "1.5" gives 1.5, while "1.5x", a leading space or a
            // leading '+' throw.
            if (res.ec != std::errc() || res.ptr != text.data() + text.size())
                throw Error("'" + std::string(text) + "' is not a valid floating point value");
            return value;
        }
    }
    return 0;
}

Variant QueryField::AsVariant() const {
    const RowSet::Cell& c = cell();
    switch (c.tag) {
        case RowSet::Tag::kNull:
            return Variant::Null();
        case RowSet::Tag::kInteger:
            if (kind_ == FieldKind::kBoolean) return Variant::Boolean(c.integer != 0);
            return Variant::Integer(c.integer);
        case RowSet::Tag::kDouble:
            return Variant::Double(c.real);
        case RowSet::Tag::kDateTime:
            return Variant::DateTime(c.real);
        case RowSet::Tag::kText:
            return Variant::Text(c.text);
    }
    return Variant::Null();
}

std::string QueryField::DisplayText() const {
    // With no format or a NULL value the plain text is shown, so NULL displays as "".
    if (display_format_.empty() || IsNull()) return AsText();
    const RowSet::Tag t = cell().tag;
    // Date-time cells use the date pattern whatever the field kind.
    if (t == RowSet::Tag::kDateTime) return FormatDateTimePattern(AsDateTime(), display_format_);
    // A number pattern needs both a numeric kind and a numeric cell; text in a numeric column is
    // shown as AsText.
    if (IsNumericKind(kind_) && (t == RowSet::Tag::kInteger || t == RowSet::Tag::kDouble))
        return FormatNumberPattern(AsDouble(), display_format_);
    return AsText();
}

}  // namespace vdb
