// What the save-to page's tests share: the page shown as the frame shows it
// (in a tab widget, so that it counts as the page on screen), jobs filed as
// the jobs page files them, the editor's message box, and the process's error
// log.
#pragma once

#include "JobNode.h"
#include "JobTestSupport.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ShownPage.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <memory>
#include <string>

namespace TargetPickerTest {

// The text of errors.log so far.
std::string ErrorLog();
// A folder of the test process's own.
std::string Scratch();

inline Core::MReference<Core::IObjectRegistry> Registry() { return Core::IObjectRegistry::GetInstance(); }

using JobTest::ValueOf;

// Delivers the registry names set so far to their observers.
inline void Flush() { Registry()->Set("flush_updates", Core::MReference<Core::IObject>()); }

// A job named name under a list of its own, with the values given.
inline JobNodeRef Job(const char* name, std::initializer_list<std::pair<const char*, const char*>> values = {}) {
    static JobNodeRef list(new JobNode("job list", NodeRef()));
    JobNodeRef job(new JobNode(name, list));
    for (const auto& [path, value] : values) job->AddNode(Core::MPathString(path), value);
    return job;
}

// Makes job the current job, as the jobs page does when it is selected.
inline void SelectJob(const NodeRef& job) {
    Registry()->Set("backup/current_job", Core::MReference<Core::IObject>(job));
    Flush();
}

// The jobs page's save: "abort_run" to "0", the save-to page asked to
// validate the job; whether the save may go on.
inline bool JobsPageMaySave() {
    Registry()->SetString("abort_run", "0");
    Core::MReference<Core::IRegistryObserver> saveTo(Registry()->Get("backup/saveto"));
    saveTo->Notify("validate_job");
    return Registry()->GetString("abort_run") != "1";
}

using TestScreen::CloseMessages;
using TestScreen::ShownMessage;

// The page form docked as the frame docks it.
class ShownPage : public TestScreen::ShownPage {
public:
    explicit ShownPage(QWidget* form) : TestScreen::ShownPage(form, "Save To", QSize(900, 620)) {}
};

// Waits up to two seconds for condition, letting the page's timers run.
template <class Condition>
bool WaitFor(Condition condition) {
    return QTest::qWaitFor(condition, 30000);
}

}  // namespace TargetPickerTest
