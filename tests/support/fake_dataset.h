/*
 * An in-memory dataset for export tests. A FakeDataset owns its Columns and builds one FakeField
 * per column, and each field holds references back to the dataset and its column. A field reads
 * its value at the dataset's current record index, so First, Next, MoveTo and GotoBookmark change
 * what every field returns. Counters record DisableControls/EnableControls and FreeBookmark calls
 * for tests to check, and ColumnName and A1 turn zero-based range coordinates into cell names.
 */
#pragma once

// A small in-memory dataset for the export's tests, whose
// fields have any kind and display attributes, and cell names.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "db/dataset.h"
#include "workbook/range.h"

namespace testsupport {

// A stored value: null, Boolean, integer, double, date-time (a day serial)
// or text.
struct DateValue {
    // AsDateTime returns the serial unchanged, and AsVariant wraps it as a date-time.
    double serial;
};
using Value = std::variant<std::monostate, bool, std::int64_t, double, DateValue, std::string>;

struct Column {
    std::string name;
    vdb::FieldKind kind = vdb::FieldKind::kString;
    // Every column needs the same number of values, since RecordCount takes the first column's
    // length and each field indexes its own column at the shared record.
    std::vector<Value> values{};  // one per record
    std::string display_format{};
    int display_width = 0;
    vdb::Alignment alignment = vdb::Alignment::kLeft;
    bool visible = true;
    std::string display_label{};  // empty: the name
};

class FakeDataset;

class FakeField final : public vdb::Field {
public:
    // The field keeps references to the dataset and the column, so both must outlive it; the
    // dataset owns its fields and never changes columns_ after construction, which keeps those
    // references valid.
    FakeField(const FakeDataset& dataset, const Column& column) : dataset_(dataset), column_(column) {
        label_ = column.display_label.empty() ? column.name : column.display_label;
    }

    const std::string& Name() const override { return column_.name; }
    const std::string& DisplayName() const override { return label_; }
    const std::string& DisplayLabel() const override { return label_; }
    vdb::FieldKind Kind() const override { return column_.kind; }
    bool IsNull() const override { return std::holds_alternative<std::monostate>(Current()); }
    std::string AsText() const override;
    void AppendText(std::string& out) const override { out += AsText(); }
    vdb::DateTime AsDateTime() const override {
        if (IsNull()) return 0;
        // std::get throws std::bad_variant_access unless the current value is a DateValue.
        return std::get<DateValue>(Current()).serial;
    }
    vdb::Variant AsVariant() const override {
        const Value& v = Current();
        if (std::holds_alternative<bool>(v)) return vdb::Variant::Boolean(std::get<bool>(v));
        if (std::holds_alternative<std::int64_t>(v)) return vdb::Variant::Integer(std::get<std::int64_t>(v));
        if (std::holds_alternative<double>(v)) return vdb::Variant::Double(std::get<double>(v));
        if (std::holds_alternative<DateValue>(v))
            return vdb::Variant::DateTime(std::get<DateValue>(v).serial);
        if (std::holds_alternative<std::string>(v)) return vdb::Variant::Text(std::get<std::string>(v));
        return vdb::Variant::Null();
    }
    double AsDouble() const override {
        const Value& v = Current();
        if (std::holds_alternative<std::int64_t>(v)) return static_cast<double>(std::get<std::int64_t>(v));
        if (std::holds_alternative<double>(v)) return std::get<double>(v);
        // Null reads as 0; text, Boolean and date values throw.
        if (IsNull()) return 0;
        throw std::runtime_error("not a number");
    }
    int DisplayWidth() const override { return column_.display_width; }
    std::string DisplayText() const override { return AsText(); }
    std::string EditText() const override { return AsText(); }
    const std::string& DisplayFormat() const override { return column_.display_format; }
    vdb::Alignment GetAlignment() const override { return column_.alignment; }
    bool Visible() const override { return column_.visible; }

private:
    const Value& Current() const;

    const FakeDataset& dataset_;
    const Column& column_;
    std::string label_;
};

// Navigation as the query has it: First on an empty result sets Eof; Next
// on the last record sets Eof and stays there.
class FakeDataset final : public vdb::Dataset {
public:
    // Columns are moved in before the fields are made, so each field refers to its column's final
    // place in columns_; First then sets Eof when there are no records.
    explicit FakeDataset(std::vector<Column> columns) : columns_(std::move(columns)) {
        for (const Column& column : columns_) fields_.push_back(std::make_unique<FakeField>(*this, column));
        First();
    }

    bool Active() const override { return active_; }
    void SetActive(bool active) { active_ = active; }
    std::int64_t RecordCount() const override {
        return columns_.empty() ? 0 : static_cast<std::int64_t>(columns_.front().values.size());
    }
    std::int64_t RecordIndex() const override { return record_; }
    void First() override {
        record_ = 0;
        eof_ = RecordCount() == 0;
    }
    void Next() override {
        // On the last record Next keeps record_ and only sets Eof, so fields still read that
        // record. Example: with 2 records at index 1, record_ stays 1 and Eof becomes true.
        if (record_ + 1 < RecordCount())
            ++record_;
        else
            eof_ = true;
    }
    bool Eof() const override { return eof_; }

    vdb::Bookmark GetBookmark() const override { return {record_}; }
    void GotoBookmark(const vdb::Bookmark& bookmark) override {
        record_ = bookmark.record;
        // Eof is reset from the record count, not from the bookmark, so going back to any bookmark
        // clears Eof whenever records exist.
        eof_ = RecordCount() == 0;
    }
    void FreeBookmark(vdb::Bookmark& bookmark) override {
        bookmark.record = -1;
        ++freed_bookmarks_;
    }

    void DisableControls() override { ++controls_disabled_; }
    // Calls nest: controls stay disabled until each DisableControls has been matched by an
    // EnableControls.
    void EnableControls() override { --controls_disabled_; }
    bool ControlsDisabled() const override { return controls_disabled_ > 0; }

    int FieldCount() const override { return static_cast<int>(fields_.size()); }
    vdb::Field& FieldByIndex(int index) override { return *fields_.at(static_cast<std::size_t>(index)); }
    vdb::Field* FindField(std::string_view name) override {
        for (auto& field : fields_) {
            // Compares names byte by byte, case-insensitively through tolower; the first match
            // wins, so duplicate names resolve to the earliest column.
            if (field->Name().size() != name.size()) continue;
            bool same = true;
            for (std::size_t i = 0; i < name.size() && same; ++i) {
                same = std::tolower(static_cast<unsigned char>(field->Name()[i])) ==
                       std::tolower(static_cast<unsigned char>(name[i]));
            }
            if (same) return field.get();
        }
        return nullptr;
    }
    vdb::Field& FieldByName(std::string_view name) override {
        vdb::Field* field = FindField(name);
        if (field == nullptr) throw std::runtime_error("no field");
        return *field;
    }

    // Positions the dataset on a record, as a grid would.
    void MoveTo(std::int64_t record) {
        record_ = record;
        // Always clears Eof; the caller must pass a valid index, or the fields' at() throws
        // std::out_of_range on their next read.
        eof_ = false;
    }
    int ControlsDisabledCount() const { return controls_disabled_; }
    int FreedBookmarks() const { return freed_bookmarks_; }
    const Value& At(std::size_t column) const {
        return columns_[column].values[static_cast<std::size_t>(record_)];
    }

private:
    std::vector<Column> columns_;
    std::vector<std::unique_ptr<FakeField>> fields_;
    std::int64_t record_ = 0;
    bool eof_ = true;
    bool active_ = true;
    int controls_disabled_ = 0;
    int freed_bookmarks_ = 0;
};

inline const Value& FakeField::Current() const {
    static const Value kNull;
    // With no records every field reads as null even though record_ is 0, so AsText gives "" and
    // AsDouble gives 0.
    if (dataset_.RecordCount() == 0) return kNull;
    const auto index = static_cast<std::size_t>(dataset_.RecordIndex());
    return column_.values.at(index);
}

inline std::string FakeField::AsText() const {
    const Value& v = Current();
    if (std::holds_alternative<std::string>(v)) return std::get<std::string>(v);
    // Booleans render as "True"/"False", and doubles go through std::to_string with six decimals,
    // so 2.5 becomes "2.500000"; dates and null give "".
    if (std::holds_alternative<bool>(v)) return std::get<bool>(v) ? "True" : "False";
    if (std::holds_alternative<std::int64_t>(v)) return std::to_string(std::get<std::int64_t>(v));
    if (std::holds_alternative<double>(v)) return std::to_string(std::get<double>(v));
    return "";
}

// "A", "B", ..., "Z", "AA" for 1-based columns.
inline std::string ColumnName(std::int64_t column) {
    std::string name;
    while (column > 0) {
        // The decrement makes the base-26 digits run from 1 to 26: for 27, 26 gives 'A' and leaves
        // 1, which becomes 0 and another 'A', giving "AA". A value of 0 or less gives "".
        --column;
        name.insert(name.begin(), static_cast<char>('A' + column % 26));
        column /= 26;
    }
    return name;
}

// "B7" or "B7:C9" for a range.
inline std::string A1(const xls::TXLSRange& range) {
    // Range coordinates are zero-based, hence the +1 on each: column 1 and row 6 give "B7".
    const std::string first = ColumnName(range.FirstColumn() + 1) + std::to_string(range.FirstRow() + 1);
    if (range.Count() == 1) return first;
    return first + ":" + ColumnName(range.LastColumn() + 1) + std::to_string(range.LastRow() + 1);
}

}  // namespace testsupport
