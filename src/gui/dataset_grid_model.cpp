/*
 * Adapts ui::DatasetRows to QAbstractTableModel: row and column counts, cell texts and field
 * alignments all come from rows_, which reads a row the first time a view asks for it. Sync and
 * Reload wrap the reread of rows_ in a model reset, so attached views drop every index and the row
 * mark is cleared. The vertical header draws the current-record mark from a pixmap painted once
 * and cached in indicator_. SetCurrentRow repaints just the header sections whose mark changes.
 */
#include "gui/dataset_grid_model.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <climits>
#include <cstdint>

namespace velora::gui {
namespace {

// Maps a field's alignment to Qt, always centred vertically; kLeft and any value outside the
// enumeration fall through to left.
Qt::Alignment ToQt(vdb::Alignment alignment) {
    switch (alignment) {
        case vdb::Alignment::kRight:
            return Qt::AlignRight | Qt::AlignVCenter;
        case vdb::Alignment::kCenter:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        case vdb::Alignment::kLeft:
            break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

}  // namespace

TDatasetGridModel::TDatasetGridModel(vdb::Dataset* dataset, QObject* parent)
    : QAbstractTableModel(parent), rows_(dataset) {}

void TDatasetGridModel::Sync() {
    // Cheap when nothing changed: views keep their scroll position and selection unless the shape
    // differs.
    if (!rows_.ShapeChanged()) return;
    Reload();
}

void TDatasetGridModel::Reload() {
    beginResetModel();
    rows_.Reload();
    // The marked row may not exist in the new result, so the mark is dropped.
    current_row_ = -1;
    endResetModel();
}

int TDatasetGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // Qt counts rows in int: a result of 3,000,000,000 records shows 2,147,483,647 rows, and the
    // rest cannot be reached.
    return static_cast<int>(std::min<std::int64_t>(rows_.RowCount(), INT_MAX));
}

int TDatasetGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.Columns().size());
}

Qt::ItemFlags TDatasetGridModel::flags(const QModelIndex& index) const {
    // Read-only: nothing in the grid starts an edit.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QVariant TDatasetGridModel::data(const QModelIndex& index, int role) const {
    // Guards against indexes that outlived a reset or lie past the clamped count.
    if (!index.isValid() || index.column() >= columnCount() || index.row() >= rowCount()) return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(ToQt(rows_.Columns()[index.column()].alignment));
    // The tooltip repeats the cell's text, so a cell cut off by its column width can still be
    // read.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    const std::vector<std::string>& texts = rows_.Row(index.row());
    // A row shorter than the column list shows empty cells rather than reading past its end.
    if (static_cast<std::size_t>(index.column()) >= texts.size()) return {};
    return QString::fromStdString(texts[index.column()]);
}

QVariant TDatasetGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= columnCount()) return {};
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return QString::fromStdString(rows_.Columns()[section].title);
        // Titles stay left-aligned whatever their column's alignment.
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        return {};
    }
    if (section < 0 || section >= rowCount()) return {};
    switch (role) {
        case Qt::DisplayRole:
            // Sections count from 0 and records from 1: section 0 reads 1.
            return QString::number(section + 1);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        case Qt::DecorationRole:
            if (section == current_row_) return Indicator();
            return {};
        default:
            return {};
    }
}

void TDatasetGridModel::SetCurrentRow(int row) {
    if (row == current_row_) return;
    const int previous = current_row_;
    current_row_ = row;
    // Only the sections whose mark changes repaint; an old or new row outside the current count,
    // such as -1 for no mark, is skipped.
    if (previous >= 0 && previous < rowCount()) Q_EMIT headerDataChanged(Qt::Vertical, previous, previous);
    if (row >= 0 && row < rowCount()) Q_EMIT headerDataChanged(Qt::Vertical, row, row);
}

const QPixmap& TDatasetGridModel::Indicator() const {
    // Painted on the first request and reused after that; the member is mutable, so the const
    // getter can fill it.
    if (!indicator_.isNull()) return indicator_;
    // The classic current-record mark: a small right-pointing triangle.
    QPixmap pixmap(8, 10);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath triangle;
    triangle.moveTo(1, 1);
    triangle.lineTo(7, 5);
    triangle.lineTo(1, 9);
    triangle.closeSubpath();
    painter.fillPath(triangle, QColor(32, 32, 32));
    painter.end();
    indicator_ = pixmap;
    return indicator_;
}

}  // namespace velora::gui
