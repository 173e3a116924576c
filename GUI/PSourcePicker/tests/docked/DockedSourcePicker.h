// What the cases of the docked files pages share: the main window with the
// plug-in docked, a job set under a registry name, and the rows of a list.
#pragma once

#include "DockedFrame.h"
#include "IDomainObject.h"

#include "ObjectRegistry/IObjectRegistry.h"

#include <QTest>
#include <QTreeWidget>

#include <functional>

namespace DockedSourcePicker {

inline TestScreen::DockedFrame& Frame() { return TestScreen::DockedFrame::Open({"UI/PSourcePicker.so"}); }

inline void SetJob(const char* name, const NodeRef& job) {
    Core::GetObjectRegistry()->Set(name, Core::MReference<Core::IObject>(job));
}

inline bool WaitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 5000); }

inline QTreeWidgetItem* Row(const QTreeWidget* list, const char* name) {
    return list->findItems(name, Qt::MatchExactly, 0).value(0);
}

}  // namespace DockedSourcePicker
