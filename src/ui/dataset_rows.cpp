/*
 * Reads a dataset's rows on demand and keeps the most recently read ones. Reload records the
 * dataset's shape and its column titles and alignment. Row serves a kept row or reads a new one by
 * moving to its record and back. Keep holds at most kCachedRows rows in a recency list indexed by
 * row number. Sync and ShapeChanged compare the stored shape with the dataset's current one.
 */
#include "ui/dataset_rows.h"

#include <exception>
#include <utility>

namespace velora::ui {
namespace {

// A single static empty vector, so Row can return a reference that stays valid whatever happens to
// the kept rows.
const std::vector<std::string>& NoTexts() {
    static const std::vector<std::string> none;
    return none;
}

}  // namespace

DatasetRows::Shape DatasetRows::CurrentShape() const {
    Shape shape;
    // With no dataset, or a closed one, the default shape is inactive with zero records and
    // fields.
    if (dataset_ == nullptr || !dataset_->Active()) return shape;
    shape.active = true;
    shape.records = dataset_->RecordCount();
    shape.fields = dataset_->FieldCount();
    return shape;
}

void DatasetRows::Reload() {
    shape_ = CurrentShape();
    columns_.clear();
    rows_.clear();
    row_index_.clear();
    if (!shape_.active) return;
    for (int i = 0; i < shape_.fields; ++i) {
        const vdb::Field& field = dataset_->FieldByIndex(i);
        columns_.push_back({field.DisplayName(), field.GetAlignment()});
    }
}

bool DatasetRows::Sync() {
    if (!ShapeChanged()) return false;
    Reload();
    return true;
}

const std::vector<std::string>& DatasetRows::Row(std::int64_t row) {
    if (row < 0 || row >= RowCount()) return NoTexts();
    if (const auto kept = row_index_.find(row); kept != row_index_.end()) {
        // splice moves the entry to the front without invalidating the iterator kept in
        // row_index_. The returned reference lives until the row is evicted or Reload runs.
        rows_.splice(rows_.begin(), rows_, kept->second);
        return kept->second->second;
    }
    // Someone else is walking the records: leave them alone.
    if (frozen_ || dataset_->ControlsDisabled()) return NoTexts();
    // The dataset closed or changed before the owner called Sync: show
    // nothing rather than another result's rows.
    if (ShapeChanged()) return NoTexts();
    Keep(row, ReadRow(row));
    return rows_.front().second;
}

void DatasetRows::Keep(std::int64_t row, std::vector<std::string> texts) {
    rows_.emplace_front(row, std::move(texts));
    row_index_[row] = rows_.begin();
    // For example, reading a 1025th distinct row evicts the least recently read one from both the
    // list and the index.
    if (rows_.size() <= kCachedRows) return;
    row_index_.erase(rows_.back().first);
    rows_.pop_back();
}

std::vector<std::string> DatasetRows::ReadRow(std::int64_t row) const {
    std::vector<std::string> texts;
    vdb::Dataset& dataset = *dataset_;
    vdb::Bookmark saved = dataset.GetBookmark();
    const bool was_eof = dataset.Eof();
    try {
        // The row number is used as the bookmark. If moving or reading a field throws, the row's
        // texts come back empty.
        dataset.GotoBookmark(vdb::Bookmark{row});
        for (int i = 0; i < shape_.fields; ++i) {
            const vdb::Field& field = dataset.FieldByIndex(i);
            texts.push_back(field.IsNull() ? std::string() : field.DisplayText());
        }
    } catch (const std::exception&) {
        texts.clear();
    }
    try {
        dataset.GotoBookmark(saved);
        // Going to a record clears end-of-data; past the last record it is
        // set again the way the dataset sets it.
        if (was_eof && !dataset.Eof()) dataset.Next();
    } catch (const std::exception&) {
    }
    dataset.FreeBookmark(saved);
    return texts;
}

}  // namespace velora::ui
