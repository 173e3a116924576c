// What the docked save-to page's tests share: the real plug-in docked in the
// real main window beside the files page (whose icon source the target
// browser uses), the page shown with a job of its own, and the jobs page's
// save check.
#pragma once

#include "DockedFrame.h"
#include "JobNode.h"
#include "JobTestSupport.h"
#include "ShownPage.h"

#include "ObjectRegistry/IObjectRegistry.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

namespace DockedSaveTo {

inline Core::MReference<Core::IObjectRegistry> Registry() { return Core::IObjectRegistry::GetInstance(); }

inline TestScreen::DockedFrame& Frame() {
    return TestScreen::DockedFrame::Open({"UI/PSourcePicker.so", "UI/PTargetPicker.so"});
}

template <class Condition>
bool WaitFor(Condition condition) {
    return QTest::qWaitFor(condition, 30000);
}

using JobTest::ValueOf;

// The jobs page's save: "abort_run" to "0", the save-to page asked to
// validate the job; whether the save may go on.
inline bool JobsPageMaySave() {
    Registry()->SetString("abort_run", "0");
    Core::MReference<Core::IRegistryObserver> saveTo(Registry()->Get("backup/saveto"));
    saveTo->Notify("validate_job");
    return Registry()->GetString("abort_run") != "1";
}

// Types text into field, replacing what it held, as a person does.
inline void Type(QLineEdit* field, const char* text) {
    field->window()->activateWindow();
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
}

// The save-to page on screen with a job of its own ("Offsite" without
// targets); the job is put away again at the end.
class DockedSaveToPage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(form, nullptr);
        TestScreen::CloseMessages();
        job = JobNodeRef(new JobNode("Offsite", NodeRef(list)));
        Registry()->Set("backup/current_job", Core::MReference<Core::IObject>(job));
        ASSERT_TRUE(Frame().Show("Backup", "SaveTo"));
        ASSERT_TRUE(WaitFor([&] { return ValueOf(job, "Targets/001/File") == "Offsite.cwa"; }));
    }
    void TearDown() override {
        Registry()->Set("backup/current_job", Core::MReference<Core::IObject>());
        TestScreen::CloseMessages();
    }
    template <class Widget = QWidget>
    Widget* Named(const char* name) const {
        return form->findChild<Widget*>(name);
    }

    QWidget* form = Frame().Page("Backup", "SaveTo");
    JobNodeRef list = JobNodeRef(new JobNode("job list", NodeRef()));
    JobNodeRef job;
};

}  // namespace DockedSaveTo
