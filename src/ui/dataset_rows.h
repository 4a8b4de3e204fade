#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/dataset.h"

namespace velora::ui {

// The preview grid's rows, whatever toolkit draws them: the open result of a
// dataset as a read-only table, read on demand (a virtual list asks for the
// rows it shows), so a million records show without being copied. Columns
// are the dataset's fields (display names, alignment), cells their display
// texts, nulls blank; a closed dataset is an empty table.
//
// A row is read by moving to its record and back, so the dataset's current
// record and end-of-data state are as they were after every read. While the
// rows are frozen (an export walks the records), or the dataset's bound
// controls are disabled, the dataset is not touched: rows already read show,
// others are blank.
class DatasetRows {
public:
    struct Column {
        std::string title;
        vdb::Alignment alignment = vdb::Alignment::kLeft;
    };

    explicit DatasetRows(vdb::Dataset* dataset) : dataset_(dataset) { Reload(); }

    // After the dataset opened or closed: true (and the shape reread, every
    // row forgotten) when its state (open, records, fields) differs from the
    // one shown.
    bool Sync();
    // True when the dataset's state differs from the one shown (what Sync
    // would reread), for an owner that must announce the change first.
    bool ShapeChanged() const { return CurrentShape() != shape_; }
    // Rereads the shape and forgets every row read.
    void Reload();

    std::int64_t RowCount() const { return shape_.active ? shape_.records : 0; }
    const std::vector<Column>& Columns() const { return columns_; }
    // The row's texts, one per column; empty when it cannot be read now.
    const std::vector<std::string>& Row(std::int64_t row);

    void SetFrozen(bool frozen) { frozen_ = frozen; }
    bool Frozen() const { return frozen_; }

    // How many rows are kept once read.
    static constexpr std::size_t kCachedRows = 1024;

private:
    struct Shape {
        bool active = false;
        std::int64_t records = 0;
        int fields = 0;
        bool operator==(const Shape&) const = default;
    };

    Shape CurrentShape() const;
    std::vector<std::string> ReadRow(std::int64_t row) const;
    void Keep(std::int64_t row, std::vector<std::string> texts);

    vdb::Dataset* dataset_;
    Shape shape_;
    std::vector<Column> columns_;
    // Rows read, the most recently read first.
    std::list<std::pair<std::int64_t, std::vector<std::string>>> rows_;
    std::unordered_map<std::int64_t, decltype(rows_)::iterator> row_index_;
    bool frozen_ = false;
};

}  // namespace velora::ui
