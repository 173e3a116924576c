/*
 * Orders the top-level rows of a QTreeWidget by one column in place of Qt's sorting. A header
 * click picks the column and direction and sorts at once. Signals from the list's model merely set
 * changed_; the rows move at the next Resort, which returns early while the flag is clear.
 */
#include "SortController.h"

#include "IO/ByteSize.h"
#include "QtText.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

namespace Kit {

SortController::SortController(QTreeWidget* list) : QObject(list), list_(list) {
    list_->setSortingEnabled(false);  // the rows are ordered here, not by Qt's text order
    QHeaderView* header = list_->header();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column_, order_);
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) { HeaderClicked(column); });
    QAbstractItemModel* rows = list_->model();
    const auto changed = [this] { changed_ = true; };
    connect(rows, &QAbstractItemModel::rowsInserted, this, changed);
    connect(rows, &QAbstractItemModel::dataChanged, this, changed);
    connect(rows, &QAbstractItemModel::modelReset, this, changed);
}

bool SortController::SortsBySize(const QString& caption) { return caption.toLower().contains(QLatin1String("size")); }

int SortController::Compare(const QString& first, const QString& second, bool bySize) {
    if (bySize) {
        const int64_t a = Core::s2b(FromQt(first));
        const int64_t b = Core::s2b(FromQt(second));
        // Gives 1, 0 or -1 without a subtraction of sizes that could overflow: 2048 against 1024
        // is 1 - 0 = 1.
        return (a > b) - (a < b);
    }
    const int order = QString::compare(first.toLower(), second.toLower(), Qt::CaseSensitive);
    return (order > 0) - (order < 0);
}

void SortController::HeaderClicked(int column) {
    const Qt::SortOrder turned = order_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    // A click on the current column turns the direction; another column takes over the present
    // one.
    const Qt::SortOrder order = column == column_ ? turned : order_;
    SortBy(column, order);
}

void SortController::SortBy(int column, Qt::SortOrder order) {
    column_ = column;
    order_ = order;
    list_->header()->setSortIndicator(column_, order_);
    changed_ = true;
    Resort();
}

void SortController::Resort() {
    if (!changed_) return;
    changed_ = false;
    QTreeWidgetItem* root = list_->invisibleRootItem();
    const int count = root->childCount();
    if (count < 2) return;
    const bool bySize = SortsBySize(list_->headerItem()->text(column_));
    std::vector<QTreeWidgetItem*> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) rows.push_back(root->child(i));
    std::vector<QTreeWidgetItem*> sorted = rows;
    // Descending order tests for greater instead of reversing the result, so equal rows keep their
    // order in both directions.
    std::stable_sort(sorted.begin(), sorted.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        const int order = Compare(a->text(column_), b->text(column_), bySize);
        return order_ == Qt::AscendingOrder ? order < 0 : order > 0;
    });
    if (sorted == rows) return;

    QTreeWidgetItem* current = list_->currentItem();
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    // Keeps listeners from seeing the selection vanish and return. The model is not blocked,
    // because the view must follow the move; its signals set changed_ again, hence the reset
    // below.
    const QSignalBlocker quietList(list_);
    const QSignalBlocker quietSelection(list_->selectionModel());
    root->takeChildren();
    root->addChildren(QList<QTreeWidgetItem*>(sorted.begin(), sorted.end()));
    changed_ = false;  // the move is no change of the rows
    // Taking the rows out loses the current item and the selection. NoUpdate restores the first
    // without touching the second, which the loop then rebuilds.
    if (current != nullptr) list_->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* row : selected) row->setSelected(true);
    // The blocked selection model could not tell the view to repaint.
    list_->viewport()->update();
}

}  // namespace Kit
