#pragma once

#include <QAbstractTableModel>
#include <QPixmap>

#include "ui/dataset_rows.h"

namespace velora::gui {

// The preview grid's model: the rows of ui::DatasetRows (the open result of
// a dataset as a read-only table, read on demand without moving the
// dataset's current record) as a Qt table. Cells are aligned as their field
// says; the vertical header numbers the records from 1 and marks the current
// one with a row indicator. A closed dataset is an empty table.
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

    void SetFrozen(bool frozen) { rows_.SetFrozen(frozen); }
    bool Frozen() const { return rows_.Frozen(); }

    // The record the row indicator marks (-1: none).
    void SetCurrentRow(int row);
    int CurrentRow() const { return current_row_; }

private:
    const QPixmap& Indicator() const;

    // Reading a row keeps it: a const view asks for it.
    mutable ui::DatasetRows rows_;
    mutable QPixmap indicator_;
    int current_row_ = -1;
};

}  // namespace velora::gui
