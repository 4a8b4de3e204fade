#pragma once

#include <QAbstractTableModel>
#include <QCache>
#include <QPixmap>
#include <QStringList>
#include <vector>

namespace vdb {
class Dataset;
}

namespace velora::gui {

// The preview grid's model: the open result of a dataset as a read-only
// table. Columns are the dataset's fields (titles are their display names,
// cells their display texts, aligned as the field says, nulls blank); the
// vertical header numbers the records from 1 and marks the current one with
// a row indicator. A closed dataset is an empty table.
//
// Rows are read on demand by moving to the record and back, so the
// dataset's current record and end-of-data state are as they were after
// every read. While the model is frozen, or the dataset's bound controls are
// disabled, the dataset is not touched at all: rows already read still
// show, others are blank.
class TDatasetGridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TDatasetGridModel(vdb::Dataset* dataset, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Call after the dataset opened or closed: rereads the shape when the
    // dataset's state (open, records, fields) differs from the one shown.
    void Sync();
    // Rereads the shape and forgets every row read.
    void Reload();

    void SetFrozen(bool frozen) { frozen_ = frozen; }
    bool Frozen() const { return frozen_; }

    // The record the row indicator marks (-1: none).
    void SetCurrentRow(int row);
    int CurrentRow() const { return current_row_; }

    // How many rows are kept once read.
    static constexpr int kCachedRows = 1024;

private:
    struct Shape {
        bool active = false;
        qint64 records = 0;
        int fields = 0;
        bool operator==(const Shape&) const = default;
    };
    struct Column {
        QString title;
        Qt::Alignment alignment;
    };

    Shape CurrentShape() const;
    void ReadColumns();
    const QStringList* RowTexts(int row) const;
    QStringList ReadRow(int row) const;
    const QPixmap& Indicator() const;

    vdb::Dataset* dataset_;
    Shape shape_;
    std::vector<Column> columns_;
    mutable QCache<int, QStringList> rows_;
    mutable QPixmap indicator_;
    bool frozen_ = false;
    int current_row_ = -1;
};

}  // namespace velora::gui
