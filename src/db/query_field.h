#pragma once

#include <string>

#include "db/dataset.h"
#include "db/oracle_type.h"
#include "db/row_set.h"

namespace vdb {

class Query;

// A column of an open query, read at the query's current record. Created
// when the query opens and destroyed when it closes; display attributes
// set on it last as long.
class QueryField : public Field {
public:
    QueryField(const Query& query, std::size_t index);

    const std::string& Name() const override { return name_; }
    const std::string& DisplayName() const override;
    const std::string& DisplayLabel() const override { return display_label_; }
    FieldKind Kind() const override { return kind_; }
    // The Oracle type the column has (VARCHAR2(40), NUMBER(12,2), DATE...).
    const OracleType& SourceType() const { return type_; }

    bool IsNull() const override;
    std::string AsText() const override;
    void AppendText(std::string& out) const override;
    DateTime AsDateTime() const override;
    Variant AsVariant() const override;
    double AsDouble() const override;

    int DisplayWidth() const override { return display_width_; }
    std::string DisplayText() const override;
    std::string EditText() const override { return AsText(); }
    const std::string& DisplayFormat() const override { return display_format_; }
    Alignment GetAlignment() const override { return alignment_; }
    bool Visible() const override { return visible_; }

    void SetDisplayLabel(std::string label) { display_label_ = std::move(label); }
    void SetDisplayWidth(int width) { display_width_ = width; }
    // A number or date-time pattern (display_format.h); "" for the text form.
    void SetDisplayFormat(std::string format) { display_format_ = std::move(format); }
    void SetAlignment(Alignment alignment) { alignment_ = alignment; }
    void SetVisible(bool visible) { visible_ = visible; }

private:
    const RowSet::Cell& cell() const;

    const Query& query_;
    std::size_t index_;
    std::string name_;
    OracleType type_;
    FieldKind kind_;
    std::string display_label_;
    std::string display_format_;
    int display_width_;
    Alignment alignment_;
    bool visible_ = true;
};

// Default display width of a column in characters: a text's declared length
// (or its longest value when not declared); 6 small integer, 5 word, 11
// integer, 15 large integer, 10 other numbers; 10 date, 8 time, 19 date-time
// and timestamp; 5 Boolean.
int DefaultDisplayWidth(const ColumnDescription& column, const RowSet& rows, std::size_t index);

}  // namespace vdb
