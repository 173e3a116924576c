// The lists' one sort: by size for size columns, by text without case for the
// others, the direction kept when the rows are sorted again, and the
// selection left where it was.
#include "SortController.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <vector>

namespace {

// The rows go in before the controller is attached, so a test starts from a filled list and
// reaches the controller through sort.
struct Rows {
    QTreeWidget list;
    Kit::SortController* sort;
    Rows(std::initializer_list<std::pair<const char*, const char*>> rows) {
        list.setHeaderLabels({"Name", "Size"});
        for (const auto& [name, size] : rows) new QTreeWidgetItem(&list, QStringList{name, size});
        sort = new Kit::SortController(&list);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int i = 0; i < list.topLevelItemCount(); ++i) names.push_back(list.topLevelItem(i)->text(0).toStdString());
        return names;
    }
    // A name that no row has gives a null pointer, so callers may ask only for names they put in.
    QTreeWidgetItem* Row(const char* name) const { return list.findItems(name, Qt::MatchExactly, 0).value(0); }
};

using Names = std::vector<std::string>;

}  // namespace

TEST(SortController, ComparesSizesByBytesAndTextsWithoutCase) {
    struct Case {
        const char* first;
        const char* second;
        bool bySize;
        int expected;
    };
    // 4 GB is more than 700 MB in bytes, but as text "7" comes after "4", so the same pair turns
    // its sign with bySize. A number without a unit counts as bytes, and an empty text sorts
    // before "1 B".
    const Case cases[] = {
        {"700 MB", "4 GB", true, -1},   {"4 GB", "700 MB", true, 1},   {"1024", "1 KB", true, 0},
        {"700 MB", "4 GB", false, 1},   {"alpha", "Beta", false, -1},  {"Daily", "daily", false, 0},
        {"", "1 B", true, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Kit::SortController::Compare(c.first, c.second, c.bySize), c.expected)
            << c.first << " / " << c.second;
    EXPECT_TRUE(Kit::SortController::SortsBySize("File Size"));
    EXPECT_FALSE(Kit::SortController::SortsBySize("Location"));
}

// A second click on a column turns the direction; a click on another column
// keeps the direction already set.
TEST(SortController, HeaderClicksSortAndTurnTheDirection) {
    Rows rows({{"b", "4 GB"}, {"C", "700 MB"}, {"a", "12 KB"}});
    QHeaderView* header = rows.list.header();
    // Raising the header's signal directly stands in for a mouse click, so the list need not be
    // shown.
    emit header->sectionClicked(1);
    EXPECT_EQ(rows.Names(), (Names{"a", "C", "b"}));
    emit header->sectionClicked(1);
    EXPECT_EQ(rows.Names(), (Names{"b", "C", "a"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // Still descending after the column change: c, b, a without case. A comparison by character
    // code would give b, a, C.
    emit header->sectionClicked(0);
    EXPECT_EQ(rows.Names(), (Names{"C", "b", "a"}));
    EXPECT_EQ(rows.sort->Order(), Qt::DescendingOrder);
    emit header->sectionClicked(0);
    EXPECT_EQ(rows.Names(), (Names{"a", "b", "C"}));
    EXPECT_EQ(rows.sort->Order(), Qt::AscendingOrder);
}

TEST(SortController, ARowAddedLaterIsSortedInTheDirectionChosen) {
    Rows rows({{"b", ""}, {"d", ""}});
    rows.sort->SortBy(0, Qt::DescendingOrder);
    // New items go to the end, so the list reads d, b, c, e until Resort puts them in place.
    new QTreeWidgetItem(&rows.list, QStringList{"c", ""});
    new QTreeWidgetItem(&rows.list, QStringList{"e", ""});
    rows.sort->Resort();
    EXPECT_EQ(rows.Names(), (Names{"e", "d", "c", "b"}));
}

TEST(SortController, SortingKeepsTheSelectionAndTellsNobody) {
    Rows rows({{"c", ""}, {"a", ""}, {"b", ""}});
    rows.list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    // In extended mode this also selects c and clears what was selected before, so b has to be
    // added after it.
    rows.list.setCurrentItem(rows.Row("c"));
    rows.Row("b")->setSelected(true);
    // The spy starts after the selection is made, so it counts only signals that the sort itself
    // raises.
    QSignalSpy changed(rows.list.selectionModel(), &QItemSelectionModel::selectionChanged);
    rows.sort->SortBy(0, Qt::AscendingOrder);
    EXPECT_EQ(rows.Names(), (Names{"a", "b", "c"}));
    EXPECT_EQ(rows.list.currentItem(), rows.Row("c"));
    EXPECT_TRUE(rows.Row("c")->isSelected());
    EXPECT_TRUE(rows.Row("b")->isSelected());
    EXPECT_FALSE(rows.Row("a")->isSelected());
    EXPECT_EQ(changed.count(), 0);
}
