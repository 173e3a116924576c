// A person's road through the running editor, walked from inside cwmain with
// Qt's test input: the road test puts this plug-in into the UI folder of a
// program folder of its own, and the editor loads it with its pages. It acts
// only in cwmain (the job program loads the same folder) and only when
// CW_ROAD_REPORT names the file it reports to, one line per step:
//
//     ok <step>            the step was walked
//     fail <step>: <why>   the road ends there
//     done                 every step was walked
//
// A screenshot of the main window after each step goes to the folder
// CW_ROAD_SHOTS as road-<n>-<step>.png. CW_ROAD_WALK names the road:
//
//     (empty)        a new job backs up a folder, one sub-folder is restored
//                    from it; the paths come from the test: CW_ROAD_PARENT
//                    (the folder that holds the source folder "src"),
//                    CW_ROAD_OUT (the backup target folder)
//     rename-exit    the job "Old" is renamed "Renamed" with F2, then the
//                    editor is left through File > Exit
//     unnamed        a new job keeps its name: the person turns to the files
//                    page with its name edit still open, ticks CW_ROAD_PARENT's
//                    "src" and watches the job summary
//
// At the end the main window is closed as a person closes it.
#include "DockedPages.h"
#include "EditorWalk.h"
#include "ItemRoles.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "Plugin/MPlugin.h"
#include "IO/MPathString.h"
#include "String/MString.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

using TestScreen::Env;

// The step failed: why says what the person would have seen.
struct RoadFailure {
    std::string why;
};

class Road {
public:
    Road() : report_(Env("CW_ROAD_REPORT"), std::ios::app), shots_(Env("CW_ROAD_SHOTS")), walk_(Env("CW_ROAD_WALK")) {}

    void Walk() {
        if (walk_ == "rename-exit") {
            WalkToExit();
            return;
        }
        if (walk_ == "unnamed") {
            try {
                Step("editor", [&] { OpenEditor(); });
                Step("welcome", [&] { CloseWelcome(); });
                Step("new-job", [&] { CreateJob(nullptr); });
                Step("files", [&] { TickSource(); });
                Step("summary", [&] { FollowSummary(); });
                Line("done");
            } catch (const RoadFailure&) {
            }
            if (window_ != nullptr) window_->close();
            return;
        }
        try {
            Step("editor", [&] { OpenEditor(); });
            Step("welcome", [&] { CloseWelcome(); });
            Step("new-job", [&] { CreateJob(); });
            Step("files", [&] { TickSource(); });
            Step("summary", [&] { FollowSummary(); });
            Step("save-to", [&] { SetTarget(); });
            Step("saved", [&] { SaveJobs(); });
            Step("backed-up", [&] { RunBackup(); });
            Step("restore-from", [&] { OpenBackup(); });
            Step("restore-files", [&] { TickSubFolder(); });
            Step("restored", [&] { RunRestore(); });
            Line("done");
        } catch (const RoadFailure&) {
        }
        if (window_ != nullptr) window_->close();
    }

    // Renames a job with F2 and leaves through the menu; the test looks at
    // the job folder once the editor has ended.
    void WalkToExit() {
        try {
            Step("editor", [&] { OpenEditor(); });
            Step("welcome", [&] { CloseWelcome(); });
            Step("renamed", [&] { RenameJob("Old", "Renamed"); });
            Step("file-menu", [&] { OpenFileMenu(); });
            Line("done");
            QMenu* file = window_->findChild<QMenu*>("File1");
            QAction* exit = file->findChild<QAction*>("Exit1");
            if (exit == nullptr) exit = window_->findChild<QAction*>("Exit1");
            QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(exit).center());
        } catch (const RoadFailure&) {
            if (window_ != nullptr) window_->close();
        }
    }

private:
    static constexpr int kStepMs = 20000;
    static constexpr int kRunMs = 180000;

    void Line(const std::string& text) {
        report_ << text << "\n";
        report_.flush();
    }

    void Step(const char* name, const std::function<void()>& body) {
        try {
            body();
        } catch (const RoadFailure& failure) {
            Shoot(std::string(name) + "-failed");
            Line(std::string("fail ") + name + ": " + failure.why);
            throw;
        }
        Shoot(name);
        Line(std::string("ok ") + name);
    }

    void Shoot(const std::string& name) {
        ++shot_;
        if (shots_.empty()) return;
        QTest::qWait(200);  // the last change paints
        QScreen* screen = QGuiApplication::primaryScreen();
        // Without the main window, the whole screen.
        const QRect area = window_ != nullptr ? window_->frameGeometry() : screen->geometry();
        QDir().mkpath(QString::fromStdString(shots_));
        screen->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .save(QString::fromStdString(shots_ + "/road-" + (walk_.empty() ? "" : walk_ + "-") +
                                         std::to_string(shot_) + "-" + name + ".png"));
    }

    static void Expect(bool holds, const std::string& why) {
        if (!holds) throw RoadFailure{why};
    }
    static void WaitFor(const std::function<bool()>& condition, const std::string& why, int ms = kStepMs) {
        Expect(QTest::qWaitFor(condition, ms), why);
    }

    // The page form docked in group under page ("Backup", "Files").
    QWidget* Page(const QString& group, const QString& page) const {
        return TestScreen::DockedPage(window_, group, page);
    }

    // Clicks the tabs that lead to form, outermost first, as a person turns
    // to a page, and waits until it is on screen.
    void TurnTo(QWidget* form, const std::string& what) {
        Expect(form != nullptr, "no page " + what);
        Expect(TestScreen::ClickTabsTo(form, kStepMs), what + " does not show");
    }

    // The side bar's task of that caption on screen.
    QLabel* Task(const char* caption) const { return TestScreen::SideBarTask(window_, caption); }
    void ClickTask(const char* caption) {
        WaitFor([&] { return Task(caption) != nullptr; }, std::string("no task \"") + caption + "\" in the side bar");
        QTest::mouseClick(Task(caption), Qt::LeftButton);
    }

    static QTreeWidgetItem* Row(const QTreeWidget* list, const QString& name) { return TestScreen::ListRow(list, name); }
    static std::string Rows(const QTreeWidget* list) { return TestScreen::ListRows(list); }
    // The tick of a row: the state image's index (1 clear, 3 ticked).
    static int StateOf(const QTreeWidgetItem* row) { return row->data(0, ItemRole::StateIndex).toInt(); }

    void Type(QLineEdit* field, const QString& text, bool enter) {
        Expect(field != nullptr, "no field to type " + text.toStdString() + " into");
        TestScreen::TypeInto(window_, field, text, enter);
    }

    // Selects the row and presses key in the list, as a person does.
    void Press(QTreeWidget* list, QTreeWidgetItem* row, Qt::Key key) {
        list->scrollToItem(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
        list->setFocus();
        QTest::keyClick(list, key);
    }

    static std::string Current(const char* name) {
        const auto registry = Core::IObjectRegistry::GetInstance();
        if (!registry->Exists(name)) return "";
        const Core::MReference<Core::IObject> job = registry->Get(name);
        return job.IsValid() ? std::string(job->GetName().view()) : "";
    }

    // The top-level windows: name, title and whether they show.
    static std::string Windows() {
        std::string names;
        for (QWidget* top : QApplication::topLevelWidgets())
            names += top->objectName().toStdString() + " \"" + top->windowTitle().toStdString() + "\"" +
                     (top->isVisible() ? " shown" : "") + "; ";
        return names;
    }

    void OpenEditor() {
        const bool shown = QTest::qWaitFor([&] { return (window_ = TestScreen::ShownMainWindow()) != nullptr; }, 60000);
        Expect(shown, "the main window never showed; windows: " + Windows());
        window_->activateWindow();
        WaitFor([&] { return Core::IObjectRegistry::GetInstance()->Exists("backup/job_list"); },
                "the jobs page never loaded");
    }

    // A first start shows the welcome page over the main window: the person
    // closes it.
    void CloseWelcome() {
        QWidget* welcome = nullptr;
        WaitFor(
            [&] {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (top->objectName() == "Welcome" && top->isVisible()) welcome = top;
                return welcome != nullptr;
            },
            "no welcome page on the first start; windows: " + Windows());
        Shoot("welcome-page");
        auto* close = welcome->findChild<QAbstractButton*>("close");
        Expect(close != nullptr, "the welcome page has no Close button");
        QTest::mouseClick(close, Qt::LeftButton);
        WaitFor([&] { return !welcome->isVisible(); }, "the welcome page stays");
        window_->activateWindow();
    }

    // The side bar's job summary ("Name: …<br>…Total Size: …").
    QLabel* Summary() const {
        for (QLabel* label : window_->findChildren<QLabel*>())
            if (label->text().contains("Total Size: </FONT></b>")) return label;
        return nullptr;
    }

    // The summary follows the ticked folder: its five files, 423 700 bytes.
    void FollowSummary() {
        const bool follows = QTest::qWaitFor(
            [&] {
                const QLabel* summary = Summary();
                const QString text = summary != nullptr ? summary->text() + "<br>" : QString();
                return text.contains("Total Size: </FONT></b>414 KB<br>") && text.contains("Files: </FONT></b>5<br>");
            },
            60000);
        Expect(follows, "the summary does not follow the selection: " +
                            (Summary() != nullptr ? Summary()->text().toStdString() : std::string("none")));
    }

    void RenameJob(const QString& from, const QString& to) {
        QWidget* jobs = Page("Backup", "Jobs");
        TurnTo(jobs, "Backup Jobs");
        auto* list = jobs->findChild<QTreeWidget*>("lview");
        WaitFor([&] { return Row(list, from) != nullptr; }, "the list shows no \"" + from.toStdString() + "\"");
        Press(list, Row(list, from), Qt::Key_F2);
        QLineEdit* editor = nullptr;
        WaitFor([&] { return (editor = TestScreen::OpenNameEdit(list)) != nullptr; },
            "F2 opens no name edit");
        editor->selectAll();
        QTest::keyClicks(editor, to);
        QTest::keyClick(editor, Qt::Key_Return);
        WaitFor([&] { return Row(list, to) != nullptr; }, "the list shows no \"" + to.toStdString() + "\": " + Rows(list));
    }

    void OpenFileMenu() {
        auto* bar = window_->findChild<QMenuBar*>("MainMenu1");
        auto* file = window_->findChild<QMenu*>("File1");
        Expect(bar != nullptr && file != nullptr, "no File menu");
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file->menuAction()).center());
        WaitFor([&] { return file->isVisible(); }, "the File menu does not open");
    }

    // Creates a job and types name into the name edit that opens on it;
    // without a name the edit is left open as the person turns away.
    void CreateJob(const char* name = "Road Trip") {
        QWidget* jobs = Page("Backup", "Jobs");
        TurnTo(jobs, "Backup Jobs");
        auto* list = jobs->findChild<QTreeWidget*>("lview");
        ClickTask("Create New Job");
        QLineEdit* editor = nullptr;
        WaitFor([&] { return (editor = TestScreen::OpenNameEdit(list)) != nullptr; },
            "no name edit opens on the new job");
        const std::string given = name != nullptr ? name : "New Job";
        if (name != nullptr) {
            editor->selectAll();
            QTest::keyClicks(editor, name);
            QTest::keyClick(editor, Qt::Key_Return);
        }
        WaitFor([&] { return Row(list, given.c_str()) != nullptr; },
                "the list shows no \"" + given + "\": " + Rows(list));
        WaitFor([&] { return Current("backup/current_job") == given; }, "\"" + given + "\" is not the current job");
    }

    void TickSource() {
        QWidget* files = Page("Backup", "Files");
        TurnTo(files, "Select Files");
        auto* address = files->findChild<QComboBox*>("aview");
        Expect(address != nullptr, "no address bar");
        Type(address->lineEdit(), QString::fromStdString(Env("CW_ROAD_PARENT")), true);
        auto* list = files->findChild<QTreeWidget*>("lview");
        WaitFor([&] { return Row(list, "src") != nullptr; }, "the list shows no \"src\": " + Rows(list));
        Press(list, Row(list, "src"), Qt::Key_Insert);
        WaitFor([&] { return StateOf(Row(list, "src")) == 3; }, "\"src\" is not ticked");
    }

    void SetTarget() {
        QWidget* saveTo = Page("Backup", "SaveTo");
        TurnTo(saveTo, "Save To");
        // The page gives a job without targets its first one as it shows:
        // its file name field fills then.
        auto* file = saveTo->findChild<QLineEdit*>("File");
        auto* location = saveTo->findChild<QLineEdit*>("Location");
        Expect(file != nullptr && location != nullptr, "no target fields");
        WaitFor([&] { return !file->text().isEmpty(); }, "the page sets up no target");
        const QString out = QString::fromStdString(Env("CW_ROAD_OUT"));
        Type(location, out, false);
        QTest::keyClick(location, Qt::Key_Tab);
        QTest::qWait(500);
        Expect(location->text() == out, "the location reads \"" + location->text().toStdString() + "\"");
    }

    void SaveJobs() {
        TurnTo(Page("Backup", "Jobs"), "Backup Jobs");
        ClickTask("Save Changes");
        const Core::MString setting = Core::IObjectRegistry::GetInstance()->GetString("config/job_dir");
        const std::string folder(Core::MString(Core::MPathString(setting).EvalEnv()).view());
        WaitFor([&] { return fs::exists(folder + "/Road Trip.xml"); }, "no \"Road Trip.xml\" in " + folder);
    }

    // Follows the status page from its run to "Done": its gauge is never
    // full before the end, and full at it.
    void FollowToDone(QWidget* status, const std::string& what) {
        auto* task = status->findChild<QLabel*>("status_task");
        auto* gauge = status->findChild<QProgressBar*>("status_prg");
        Expect(task != nullptr && gauge != nullptr, "no task label or gauge on the status page");
        std::string early;
        WaitFor(
            [&] {
                const bool ended = task->text() == "Done" || task->text() == "Failed";
                if (!ended && gauge->value() >= 100 && early.empty())
                    early = "the gauge is full at \"" + task->text().toStdString() + "\"";
                return ended;
            },
            what + " never ended: " + task->text().toStdString(), kRunMs);
        Expect(task->text() == "Done", what + " ended " + task->text().toStdString());
        Expect(early.empty(), what + ": " + early);
        WaitFor([&] { return gauge->value() == 100; },
                what + ": the gauge stands at " + std::to_string(gauge->value()) + " at \"Done\"");
        // As it shows: filled from end to end.
        QTest::qWait(200);
        const QImage bar = gauge->grab().toImage();
        const int middle = bar.height() / 2;
        Expect(!bar.isNull() && bar.pixelColor(bar.width() - 4, middle) == bar.pixelColor(4, middle),
               what + ": the gauge is not filled to its end at \"Done\"");
    }

    void RunBackup() {
        ClickTask("Run Job");
        QWidget* status = Page("Backup", "JobStatus");
        WaitFor([&] { return status != nullptr && status->isVisible(); }, "the status page does not show");
        FollowToDone(status, "the backup");
    }

    void OpenBackup() {
        // The person lost a folder and comes back for it.
        const std::string out = Env("CW_ROAD_OUT");
        std::string archive;
        for (const auto& entry : fs::directory_iterator(out))
            if (entry.path().extension() == ".cwa") archive = entry.path().string();
        Expect(!archive.empty(), "no backup in " + out);
        std::error_code error;
        fs::remove_all(Env("CW_ROAD_PARENT") + "/src/docs", error);
        QWidget* from = Page("Restore", "RestoreFrom");
        TurnTo(from, "Restore From");
        Type(from->findChild<QLineEdit*>("File"), QString::fromStdString(archive), true);
        WaitFor([&] { return Current("restore/current_job") == "_restore"; }, "the backup did not open");
    }

    void TickSubFolder() {
        QWidget* files = Page("Restore", "Files");
        WaitFor([&] { return files != nullptr && files->isVisible(); }, "the restore files page does not show");
        auto* list = files->findChild<QTreeWidget*>("lview");
        // Down the backup's folders in the tree, a click on each, to the one
        // that holds "docs".
        auto* tree = files->findChild<QTreeWidget*>("tview");
        WaitFor([&] { return tree->currentItem() != nullptr; }, "the backup shows no tree");
        QTreeWidgetItem* at = tree->currentItem();
        const QStringList folders =
            QString::fromStdString(Env("CW_ROAD_PARENT") + "/src").split('/', Qt::SkipEmptyParts);
        for (const QString& folder : folders) {
            tree->expandItem(at);
            QTreeWidgetItem* next = nullptr;
            WaitFor(
                [&] {
                    for (int i = 0; i < at->childCount() && next == nullptr; ++i)
                        if (at->child(i)->text(0) == folder) next = at->child(i);
                    return next != nullptr;
                },
                "the backup's tree shows no \"" + folder.toStdString() + "\" below \"" + at->text(0).toStdString() + "\"");
            tree->scrollToItem(next);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(next).center());
            at = next;
        }
        WaitFor([&] { return Row(list, "docs") != nullptr; }, "the backup shows no \"docs\": " + Rows(list));
        Press(list, Row(list, "docs"), Qt::Key_Insert);
        WaitFor([&] { return StateOf(Row(list, "docs")) == 3; }, "\"docs\" is not ticked");
    }

    // Whether a job program runs: the road's own, as the editor runs in a
    // process namespace of its own.
    static bool JobProgramRuns() {
        for (const auto& entry : fs::directory_iterator("/proc")) {
            std::ifstream comm(entry.path() / "comm");
            std::string name;
            if (std::getline(comm, name) && name == "cwjob") return true;
        }
        return false;
    }

    void RunRestore() {
        // The backup's job program ends a little after its "Done".
        WaitFor([] { return !JobProgramRuns(); }, "the backup's job program never ends");
        QWidget* status = Page("Restore", "JobStatus");
        TurnTo(status, "the restore status page");
        auto* run = status->findChild<QAbstractButton*>("runBackup");
        Expect(run != nullptr, "no run button");
        WaitFor([&] { return run->isEnabled(); }, "the run button stays off");
        QTest::mouseClick(run, Qt::LeftButton);
        FollowToDone(status, "the restore");
    }

    std::ofstream report_;
    std::string shots_;
    std::string walk_;
    QWidget* window_ = nullptr;
    int shot_ = 0;
};

class RoadPlugin : public QWidget {};

}  // namespace

extern "C" __attribute__((visibility("default"))) void CreatePluginFunc(Core::IPlugin** plugin) {
    *plugin = new Core::MPlugin<QWidget, RoadPlugin, 91700090>("Road");
    if (std::string(program_invocation_short_name) != "cwmain" || Env("CW_ROAD_REPORT").empty() || qApp == nullptr)
        return;
    TestScreen::WalkOnceTheMainWindowShows(1000, [] { Road().Walk(); });
}
