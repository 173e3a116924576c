// The rows of a status page's log view: the lines that the followed run
// added to the log, in the columns "Type", "ID", "Job", "Message" and "Time",
// with the picture of the row's type. Rows are only ever added, a tick's rows
// in one insert for each place they go (one in the usual case, where they
// share a type), and all dropped when a run starts. They stay in the order
// the view's header asks for (by a column's text, the letter case of A to Z
// ignored; rows of the same text in the order they came). The texts are kept
// as the log has them and made the view's own only when it draws them: a
// long run adds thousands of rows, of which the view shows a screenful.
//
// Main thread only, as the view that shows it.
#pragma once

#include "LogLine.h"

#include <QAbstractTableModel>
#include <QIcon>

#include <array>
#include <vector>

namespace JobStatus {

class LogViewModel : public QAbstractTableModel {
public:
    // icons: the pictures of the types, by LogRowImage.
    LogViewModel(std::array<QIcon, 3> icons, QObject* parent);

    // Adds rows at their places in the order.
    void Add(std::vector<LogRow> rows);
    // Drops every row.
    void Clear();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    // Whether a goes before b in the order.
    bool Before(const LogRow& a, const LogRow& b) const;

    std::array<QIcon, 3> icons_;
    std::vector<LogRow> rows_;
    int sortColumn_ = 0;
    Qt::SortOrder sortOrder_ = Qt::DescendingOrder;
};

}  // namespace JobStatus
