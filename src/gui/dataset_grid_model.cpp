#include "gui/dataset_grid_model.h"

#include <QPainter>
#include <QPainterPath>
#include <climits>
#include <exception>

#include "db/dataset.h"

namespace velora::gui {
namespace {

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
    : QAbstractTableModel(parent), dataset_(dataset), rows_(kCachedRows) {
    ReadColumns();
}

TDatasetGridModel::Shape TDatasetGridModel::CurrentShape() const {
    Shape shape;
    if (dataset_ == nullptr || !dataset_->Active()) return shape;
    shape.active = true;
    shape.records = dataset_->RecordCount();
    shape.fields = dataset_->FieldCount();
    return shape;
}

void TDatasetGridModel::ReadColumns() {
    shape_ = CurrentShape();
    columns_.clear();
    rows_.clear();
    current_row_ = -1;
    if (!shape_.active) return;
    for (int i = 0; i < shape_.fields; ++i) {
        const vdb::Field& field = dataset_->FieldByIndex(i);
        columns_.push_back({QString::fromStdString(field.DisplayName()), ToQt(field.GetAlignment())});
    }
}

void TDatasetGridModel::Sync() {
    if (CurrentShape() == shape_) return;
    Reload();
}

void TDatasetGridModel::Reload() {
    beginResetModel();
    ReadColumns();
    endResetModel();
}

int TDatasetGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !shape_.active) return 0;
    return static_cast<int>(std::min<qint64>(shape_.records, INT_MAX));
}

int TDatasetGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

Qt::ItemFlags TDatasetGridModel::flags(const QModelIndex& index) const {
    // Read-only: nothing in the grid starts an edit.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QVariant TDatasetGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() >= columnCount() || index.row() >= rowCount()) return {};
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(columns_[index.column()].alignment);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    const QStringList* texts = RowTexts(index.row());
    if (texts == nullptr || index.column() >= texts->size()) return {};
    return texts->at(index.column());
}

const QStringList* TDatasetGridModel::RowTexts(int row) const {
    if (const QStringList* cached = rows_.object(row)) return cached;
    // Someone else is walking the records: leave them alone.
    if (frozen_ || dataset_ == nullptr || dataset_->ControlsDisabled()) return nullptr;
    // The dataset closed or changed under the model before the owner called
    // Sync: show nothing rather than another result's rows.
    if (CurrentShape() != shape_) return nullptr;
    auto* texts = new QStringList(ReadRow(row));
    rows_.insert(row, texts);
    return rows_.object(row);
}

QStringList TDatasetGridModel::ReadRow(int row) const {
    QStringList texts;
    vdb::Dataset& dataset = *dataset_;
    vdb::Bookmark saved = dataset.GetBookmark();
    const bool was_eof = dataset.Eof();
    try {
        dataset.GotoBookmark(vdb::Bookmark{row});
        for (int i = 0; i < shape_.fields; ++i) {
            const vdb::Field& field = dataset.FieldByIndex(i);
            texts << (field.IsNull() ? QString() : QString::fromStdString(field.DisplayText()));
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

QVariant TDatasetGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= columnCount()) return {};
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return columns_[section].title;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        return {};
    }
    if (section < 0 || section >= rowCount()) return {};
    switch (role) {
        case Qt::DisplayRole:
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
    if (previous >= 0 && previous < rowCount()) Q_EMIT headerDataChanged(Qt::Vertical, previous, previous);
    if (row >= 0 && row < rowCount()) Q_EMIT headerDataChanged(Qt::Vertical, row, row);
}

const QPixmap& TDatasetGridModel::Indicator() const {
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
