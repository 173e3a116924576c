// What the schedule page's tests share: the page shown as the frame shows it
// (in a tab widget, so that it counts as the page on screen), jobs filed as
// the jobs page files them, and the process's error log.
#pragma once

#include "FailureText.h"
#include "JobNode.h"
#include "JobTestSupport.h"
#include "ObjectRegistry/IObjectRegistry.h"

#include <QApplication>
#include <QTabWidget>
#include <QTest>

#include <memory>
#include <string>

namespace TimetableTest {

// The text of errors.log so far.
std::string ErrorLog();
// A folder of the test process's own.
std::string Scratch();

using JobTest::ValueOf;

// Delivers the registry names set so far to its observers.
inline void Flush() {
    Core::IObjectRegistry::GetInstance()->Set("flush_updates", Core::MReference<Core::IObject>());
}

// The jobs page's list node, filed as "backup/job_list", with a job per name.
inline JobNodeRef JobList(std::initializer_list<const char*> names) {
    JobNodeRef list(new JobNode("job list", NodeRef()));
    for (const char* name : names) JobNodeRef(new JobNode(name, list));
    Core::IObjectRegistry::GetInstance()->Set("backup/job_list", Core::MReference<Core::IObject>(list));
    return list;
}

// Makes job the current job, as the jobs page does when it is selected.
inline void SelectJob(const NodeRef& job) {
    Core::IObjectRegistry::GetInstance()->Set("backup/current_job", Core::MReference<Core::IObject>(job));
    Flush();
}

// A page form docked as the frame docks it, in a tab of a shown window.
class ShownPage {
public:
    explicit ShownPage(QWidget* form) : tabs_(std::make_unique<QTabWidget>()) {
        tabs_->resize(760, 720);
        tabs_->addTab(form, "Schedule");
        tabs_->show();
    }
    QTabWidget* Tabs() const { return tabs_.get(); }

private:
    std::unique_ptr<QTabWidget> tabs_;
};

// Waits up to two seconds for condition, letting the page's timers run.
template <class Condition>
bool WaitFor(Condition condition) {
    return QTest::qWaitFor(condition, 30000);
}

}  // namespace TimetableTest
