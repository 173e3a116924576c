// The jobs page's aids for developers: the Job View window behind the debug
// switch and the stress test behind the hidden button.
#include "JobListTestSupport.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <set>

using namespace JobListTest;

namespace {

// The list made here is only scaffolding for the job; what comes back is the job file's text, with
// Level two nodes below the job so that the memo's indentation can be checked.
std::string JobWithLevel(const char* name, const char* level) {
    JobNodeRef job = JobTest::Job(JobTest::NewList(), name);
    job->AddNode(Core::MPathString("Settings/Level"), level);
    return JobTest::Saved(job);
}

// Null stands for "no visible Job View", which is how the tests tell that the window never opened.
QPlainTextEdit* JobViewMemo() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->windowTitle() == "Job View" && window->isVisible()) return window->findChild<QPlainTextEdit*>("memo");
    return nullptr;
}

// An empty vector means there is no window; an open but blank memo still gives one empty line,
// because splitting an empty text yields one part.
std::vector<std::string> MemoLines() {
    QPlainTextEdit* memo = JobViewMemo();
    std::vector<std::string> lines;
    if (memo == nullptr) return lines;
    for (const QString& line : memo->toPlainText().split('\n')) lines.push_back(line.toStdString());
    return lines;
}

class DebugAids : public JobsPage {
protected:
    // The registry outlives the test, so the switch is turned off again for the next one, after
    // the base class has let the form go.
    void TearDown() override {
        JobsPage::TearDown();
        Registry()->SetString("config/gui/debug", "0");
    }
    void SelectRow(const char* name) {
        list->setCurrentItem(list->findItems(name, Qt::MatchExactly, 0).value(0));
    }
};

TEST_F(DebugAids, WithTheSwitchTheJobViewFollowsTheCurrentJobAndBlanksWhatIsLeftOver) {
    Registry()->SetString("config/gui/debug", "1");
    Put("Daily.xml", JobWithLevel("Daily", "5"));
    // Weekly is shown first because it has more nodes than Daily, so the switch to Daily leaves
    // lines over that must turn blank.
    Put("Weekly.xml", JobText("Weekly", "Incremental", "3 GB"));
    Open();
    ASSERT_TRUE(WaitFor([&] { return Rows().size() == 2; }));
    SelectRow("Weekly");
    ASSERT_TRUE(WaitFor([&] { return !MemoLines().empty() && MemoLines()[0] == "Weekly=\"\""; }));
    const size_t weeklyLines = MemoLines().size();

    SelectRow("Daily");
    ASSERT_TRUE(WaitFor([&] { return !MemoLines().empty() && MemoLines()[0] == "Daily=\"\""; }));
    const std::vector<std::string> lines = MemoLines();
    EXPECT_EQ(lines.size(), weeklyLines) << "lines are never removed";
    // Each level indents by four spaces: Settings, one below the job, has four and Level, two
    // below, has eight.
    const auto level = std::find(lines.begin(), lines.end(), "        Level=\"5\"");
    ASSERT_NE(level, lines.end()) << ::testing::PrintToString(lines);
    EXPECT_EQ(*(level - 1), "    Settings=\"\"");
    EXPECT_EQ(lines.back(), "") << ::testing::PrintToString(lines);

    list->clearSelection();
    EXPECT_TRUE(WaitFor([&] {
        // The line count is compared as well, since all_of is also true for no lines at all, as
        // when the window is gone.
        const std::vector<std::string> now = MemoLines();
        return now.size() == weeklyLines && std::all_of(now.begin(), now.end(), [](const std::string& l) { return l.empty(); });
    })) << ::testing::PrintToString(MemoLines());
}

TEST_F(DebugAids, WithoutTheSwitchAtTheStartNoJobViewOpensNotEvenWhenItIsSetLater) {
    Registry()->SetString("config/gui/debug", "0");
    Put("Daily.xml", JobText("Daily"));
    Open();
    QTimer* dump = form->findChild<QTimer*>("dump_job");
    ASSERT_NE(dump, nullptr);
    // The switch may be set only once this timer has stopped; earlier, a pending tick could still
    // read the new value.
    ASSERT_TRUE(WaitFor([&] { return !dump->isActive(); }));
    Registry()->SetString("config/gui/debug", "1");
    SelectRow("Daily");
    EXPECT_FALSE(WaitFor([&] { return JobViewMemo() != nullptr; }, 1200));
}

TEST_F(DebugAids, TheHiddenStressButtonSwitchesTheCurrentJobWhileTheListStaysWhole) {
    for (const char* name : {"Alpha", "Beta", "Gamma"}) Put(std::string(name) + ".xml", JobText(name));
    Open();
    ASSERT_TRUE(WaitFor([&] { return Rows().size() == 3; }));
    auto* button = form->findChild<QPushButton*>("Button1");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isHidden());
    EXPECT_EQ(button->text().toStdString(), "StressTest");
    const auto current = [] {
        const Core::MReference<Core::IObject> job = Registry()->Get("backup/current_job");
        return job.IsValid() ? std::string(job->GetName().view()) : std::string();
    };
    // Opening the page picks no job, so names seen after the click come from the workers.
    EXPECT_EQ(current(), "");

    button->click();
    std::set<std::string> seen;
    // The main thread goes on meanwhile: the wait itself runs its events.
    EXPECT_TRUE(WaitFor([&] {
        // Each poll samples one moment, so the names are gathered until all three have turned up.
        seen.insert(current());
        return seen.count("Alpha") + seen.count("Beta") + seen.count("Gamma") == 3;
    }, 30000)) << ::testing::PrintToString(seen);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));

    // The form ends the workers when it goes.
    Close();
    // Cleared only after the form is gone: a worker still running would soon file a job here
    // again, and the wait would see it.
    Registry()->Set("backup/current_job", Core::MReference<Core::IObject>());
    EXPECT_FALSE(WaitFor([&] { return !current().empty(); }, 1000)) << current();
}

}  // namespace
