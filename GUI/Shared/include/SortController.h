// The one way the editor's lists sort their rows: the file, target and job
// lists of the pages. A click on a column header sorts the list by that
// column in the direction already set (ascending at first); a second click on
// the same column turns the direction.
// A column whose caption holds "size" (any case) sorts by the byte counts its
// texts name ("700 MB" before "4 GB"); every other column by its text without
// regard to case. Rows that compare equal keep their order.
//
// The views append rows as their objects arrive, so a page calls Resort after
// the view has taken its updates: the rows are sorted again by the same
// column in the same direction. Sorting moves rows only; the selected rows
// and the current row stay what they were, and the list's selection signals
// do not fire for the move.
//
// Main thread only. The controller is a child of the list and ends with it.
#pragma once

#include <QObject>
#include <QString>
#include <Qt>

class QTreeWidget;

namespace Kit {

class SortController : public QObject {
public:
    // Sorts list by its first column, ascending, from the first Resort on.
    explicit SortController(QTreeWidget* list);

    // Sorts by column in order and shows the header's sort mark there.
    void SortBy(int column, Qt::SortOrder order);
    // Sorts again as last sorted, when rows came or changed since.
    void Resort();

    int Column() const { return column_; }
    Qt::SortOrder Order() const { return order_; }

    // -1, 0 or 1 as first sorts before, with or after second: by the byte
    // counts of the texts with bySize, else by their lower-case texts.
    static int Compare(const QString& first, const QString& second, bool bySize);
    // Whether a column of this caption sorts by size.
    static bool SortsBySize(const QString& caption);

private:
    void HeaderClicked(int column);

    QTreeWidget* list_;
    int column_ = 0;
    Qt::SortOrder order_ = Qt::AscendingOrder;
    bool changed_ = true;  // rows came or changed since the last sort
};

}  // namespace Kit
