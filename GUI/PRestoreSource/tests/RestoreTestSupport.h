// What the restore-from page's tests share: the page shown as the frame
// shows it, backups written through the archive file system, the editor's message box, and the
// process's folders.
#pragma once

#include "BackupFiles.h"
#include "JobNode.h"
#include "JobTestSupport.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ShownPage.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <memory>
#include <string>

namespace RestoreTest {

// The text of errors.log so far.
std::string ErrorLog();
// A folder of the test process's own.
std::string Scratch();

inline Core::MReference<Core::IObjectRegistry> Registry() { return Core::IObjectRegistry::GetInstance(); }

using JobTest::ValueOf;

// The restore job published now; empty without one.
inline JobNodeRef CurrentRestoreJob() {
    if (!Registry()->Exists("restore/current_job")) return JobNodeRef();
    return JobNodeRef(Registry()->Get("restore/current_job"));
}

using TestScreen::CloseMessages;
using TestScreen::ShownMessage;

// The page form docked as the frame docks it.
class ShownPage : public TestScreen::ShownPage {
public:
    explicit ShownPage(QWidget* form) : TestScreen::ShownPage(form, "Restore From", QSize(760, 300)) {}
};

// Waits up to five seconds for condition, letting the page's timers run.
template <class Condition>
bool WaitFor(Condition condition) {
    return QTest::qWaitFor(condition, 30000);
}

}  // namespace RestoreTest
