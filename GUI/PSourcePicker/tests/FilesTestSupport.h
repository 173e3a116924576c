// What the files pages' tests share: both pages docked in one window as the
// frame docks them (the backup page made first), jobs filed as the jobs and
// restore-from pages file them, and the process's folders.
#pragma once

#include "FilesForm.h"
#include "JobNode.h"
#include "ObjectRegistry/IObjectRegistry.h"

#include <QTabWidget>
#include <QTest>

#include <string>
#include <vector>

namespace FilesTest {

std::string ErrorLog();
std::string Scratch();

inline Core::MReference<Core::IObjectRegistry> Registry() { return Core::IObjectRegistry::GetInstance(); }

inline void Flush() { Registry()->Set("flush_updates", Core::MReference<Core::IObject>()); }

// Files job as name (the page's current job) and lets the registry tell it.
inline void SetJob(const char* name, const NodeRef& job) {
    Registry()->Set(name, Core::MReference<Core::IObject>(job));
    Flush();
}

// The captions of the list's rows, in their order.
inline std::vector<std::string> Rows(const QTreeWidget* list, int column = 0) {
    std::vector<std::string> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) rows.push_back(list->topLevelItem(i)->text(column).toStdString());
    return rows;
}

inline QTreeWidgetItem* Row(const QTreeWidget* list, const char* name) {
    return list->findItems(name, Qt::MatchExactly, 0).value(0);
}

// The process's two files pages in the tabs of one shown window; Show puts
// one of them on screen.
struct Pages {
    QTabWidget tabs;
    SourcePicker::TFiles* backup;
    SourcePicker::TFiles* restore;
    void Show(SourcePicker::TFiles* page) { tabs.setCurrentWidget(page); }
};
Pages& TheFilesPages();

template <class Condition>
bool WaitFor(Condition condition) {
    return QTest::qWaitFor(condition, 30000);
}

}  // namespace FilesTest
