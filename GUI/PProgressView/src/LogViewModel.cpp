/*
 * Keeps the log rows in sorted order at all times, so that a view can draw them by index and new
 * ones slot in without a full sort. Insertion and sorting go through one comparison, which reads
 * the current column and direction; until a header asks otherwise that is the type, descending.
 * Each change to the rows is bracketed by the Qt notices that views rely on, and these must stay
 * around it.
 */
#include "LogViewModel.h"

#include <algorithm>
#include <iterator>

namespace JobStatus {

namespace {

constexpr const char* kHeaders[] = {"Type", "ID", "Job", "Message", "Time"};
constexpr int kColumns = 5;

const std::string& Text(const LogRow& row, int column) {
    switch (column) {
        case 0: return row.type;
        case 1: return row.code;
        case 2: return row.place;
        case 3: return row.text;
        default: return row.time;
    }
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Below zero when a goes before b in ascending order, zero when they are the same.
int CompareIgnoringCase(const std::string& a, const std::string& b) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        // Compared as unsigned bytes, so that the bytes of non-ASCII UTF-8 text sort after ASCII
        // whether or not char is signed.
        const auto x = static_cast<unsigned char>(Lower(a[i]));
        const auto y = static_cast<unsigned char>(Lower(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

LogViewModel::LogViewModel(std::array<QIcon, 3> icons, QObject* parent)
    : QAbstractTableModel(parent), icons_(std::move(icons)) {}

// Rows of equal text give false both ways, in descending order too. The sorts and the binary
// search need such a strict order; order >= 0 would break them.
bool LogViewModel::Before(const LogRow& a, const LogRow& b) const {
    const int order = CompareIgnoringCase(Text(a, sortColumn_), Text(b, sortColumn_));
    return sortOrder_ == Qt::AscendingOrder ? order < 0 : order > 0;
}

void LogViewModel::Add(std::vector<LogRow> rows) {
    if (rows.empty()) return;
    const auto before = [this](const LogRow& a, const LogRow& b) { return Before(a, b); };
    if (!std::is_sorted(rows.begin(), rows.end(), before)) std::stable_sort(rows.begin(), rows.end(), before);
    // Each new row goes after the rows already there that it does not go
    // before. The stretches of new rows that share a place go in from the
    // last one back: the rows before a place are never moved by an insert
    // behind it, so the places still to fill stay where they were.
    const auto placeOf = [&](const LogRow& row) {
        // upper_bound lands behind rows of equal text, which keeps later arrivals after earlier
        // ones.
        return static_cast<int>(std::upper_bound(rows_.begin(), rows_.end(), row, before) - rows_.begin());
    };
    // With Warning, Status, Error there and Status, Error new (descending), Error goes in at 3
    // first, then Status at 2.
    for (auto end = rows.end(); end != rows.begin();) {
        const int place = placeOf(*(end - 1));
        auto begin = end - 1;
        while (begin != rows.begin() && placeOf(*(begin - 1)) == place) --begin;
        // Qt takes the last row inclusively: three rows at place 2 are announced as 2 to 4.
        beginInsertRows(QModelIndex(), place, place + static_cast<int>(end - begin) - 1);
        rows_.insert(rows_.begin() + place, std::make_move_iterator(begin), std::make_move_iterator(end));
        endInsertRows();
        end = begin;
    }
}

void LogViewModel::Clear() {
    if (rows_.empty()) return;
    beginResetModel();
    rows_.clear();
    endResetModel();
}

int LogViewModel::rowCount(const QModelIndex& parent) const {
    // A table has no rows below a row, so a valid parent gives 0.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int LogViewModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant LogViewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= kColumns) return {};
    const LogRow& row = rows_[static_cast<size_t>(index.row())];
    if (role == Qt::DisplayRole) return QString::fromStdString(Text(row, index.column()));
    if (role != Qt::DecorationRole || index.column() != 0) return {};
    const int image = LogRowImage(row.type);
    return image >= 0 ? QVariant(icons_[static_cast<size_t>(image)]) : QVariant();
}

QVariant LogViewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns) return {};
    return QString::fromLatin1(kHeaders[section]);
}

// Sorts row numbers rather than rows, which yields the map from old to new places that the
// persistent indexes need. Rows of equal text keep the order they stood in before the call. A
// column out of range leaves the order as it was.
void LogViewModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= kColumns) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    sortColumn_ = column;
    sortOrder_ = order;
    std::vector<size_t> sequence(rows_.size());
    for (size_t i = 0; i < sequence.size(); ++i) sequence[i] = i;
    std::stable_sort(sequence.begin(), sequence.end(), [this](size_t a, size_t b) { return Before(rows_[a], rows_[b]); });
    std::vector<LogRow> sorted;
    sorted.reserve(rows_.size());
    std::vector<int> placeOf(rows_.size());
    for (size_t i = 0; i < sequence.size(); ++i) {
        sorted.push_back(std::move(rows_[sequence[i]]));
        // Texts C, A, B ascending give the sequence 1, 2, 0, so old row 0 is now at 2, row 1 at 0
        // and row 2 at 1.
        placeOf[sequence[i]] = static_cast<int>(i);
    }
    rows_ = std::move(sorted);
    // The view's current and selected rows move with their rows.
    const QModelIndexList old = persistentIndexList();
    QModelIndexList moved;
    moved.reserve(old.size());
    for (const QModelIndex& was : old) moved.append(index(placeOf[static_cast<size_t>(was.row())], was.column()));
    changePersistentIndexList(old, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace JobStatus
