// The error dialog and the error report, in this process (offscreen, so no
// dialog waits) and on an X server of the test's own (the Screen cases, as a
// person sees and answers the dialog); and the staged program showing the
// errors of its start-up only when the setting asks for it. The clean-up
// question is shown on the X server too.
#include "CleanDialog.h"
#include "ErrorDialog.h"
#include "ErrorReport.h"

#include "ErrorLog.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ProgramRun.h"
#include "ScopedEnvironment.h"
#include "ScopedRegistryValue.h"
#include "TempFolder.h"
#include "TestScreen.h"
#include "kit/RunOnMainThread.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using CoreTest::ReadFile;
using CoreTest::WriteFile;
using MainProgram::ErrorForm;
using MainProgram::ShowError;

// A message that contains this text is not shown even with the setting on. The whole text has to
// match: the case below whose final full stop is an exclamation mark is shown.
constexpr char kKnown[] = "41917551,47890663,Null reference, The window does not have scroll bars.";

using MainTest::Contains;

std::string Numbered(int count) {
    std::string text;
    for (int n = 1; n <= count; ++n) text += "line " + std::to_string(n) + "\r\n";
    return text;
}

// The setting as its raw text, the error message, and whether that pair may be shown. The message
// is a std::string because one case joins it from parts.
struct ShowCase {
    const char* name;
    const char* setting;
    std::string message;
    bool shown;
};

void PrintTo(const ShowCase& c, std::ostream* out) { *out << c.name; }

class ErrorMayBeShown : public ::testing::TestWithParam<ShowCase> {};

// The setting goes in as an argument, so these cases need neither the registry value nor a dialog.
TEST_P(ErrorMayBeShown, FollowsTheSettingAndSparesTheKnownText) {
    EXPECT_EQ(MainProgram::ErrorMayBeShown(GetParam().setting, GetParam().message), GetParam().shown);
}

// A setting switches the dialog on when it is a number other than 0: "2" does, while "0", an empty
// text and "yes" do not. The known text is found in the middle of a message as well, with a number
// before it and a thread mark after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorMayBeShown,
    ::testing::Values(ShowCase{"SwitchedOn", "1", "22663305,boom", true},
                      ShowCase{"AnyOtherNumber", "2", "boom", true},
                      ShowCase{"SwitchedOff", "0", "boom", false},
                      ShowCase{"Empty", "", "boom", false},
                      ShowCase{"NoNumber", "yes", "boom", false},
                      ShowCase{"KnownTextInside", "1", std::string("22663305,") + kKnown + "[MTID:1]", false},
                      ShowCase{"KnownTextOneCharacterOff", "1",
                               "41917551,47890663,Null reference, The window does not have scroll bars!", true}),
    [](const ::testing::TestParamInfo<ShowCase>& info) { return std::string(info.param.name); });

// The report of an error, built from the logs of a folder.
class ErrorReportTest : public ::testing::Test {
protected:
    // Message and time are fixed, so that a report can be compared whole. The message has a bare
    // LF, which the report has to turn into CR LF.
    std::string Report() { return MainProgram::ErrorReportText(logs.Path() + "/", "first\nsecond", "15/12/2026 14:07:00"); }
    CoreTest::TempFolder logs;
};

// The rule above each section heading. The parentheses matter: with braces the string would hold
// two characters, the one of code 69 and a dash.
const std::string kRule(69, '-');

// No cairnstow.log is written, so the "Application Log" section must be missing along with its
// heading. The 150 lines of system.log are expected whole, which shows that the limit of a hundred
// lines does not apply to it.
TEST_F(ErrorReportTest, HoldsTheMessageAndEverySectionWhoseFileIsThere) {
    WriteFile(logs / "system.log", Numbered(150));
    WriteFile(logs / "errors.log", Numbered(40));
    EXPECT_EQ(Report(), "Cairnstow 2.0 Error Report\r\n15/12/2026 14:07:00\r\n\r\n\r\n" + kRule +
                            "\r\nError Message\r\nfirst\r\nsecond\r\n\r\n" + kRule + "\r\nSystem Information\r\n" +
                            Numbered(150) + "\r\n" + kRule + "\r\nError Log\r\n" + Numbered(40));
}

TEST_F(ErrorReportTest, AFileThatCannotBeReadKeepsOnlyItsHeading) {
    // A folder under the log's name exists but cannot be read as a file, and that holds for root
    // too, whom missing read permission would not stop.
    fs::create_directory(logs / "errors.log");
    EXPECT_TRUE(Contains(Report(), "second\r\n\r\n" + kRule + "\r\nError Log\r\n")) << Report();
    // "Error Log\r\n" is 11 characters long, so this says that nothing follows the heading.
    EXPECT_EQ(Report().rfind("Error Log\r\n") + 11, Report().size());
}

TEST_F(ErrorReportTest, TakesTheLastHundredLinesOfTheLogs) {
    WriteFile(logs / "cairnstow.log", Numbered(250));
    const std::string report = Report();
    // Skips the 17 characters of "Application Log\r\n" to reach the section's first line.
    const std::string tail = report.substr(report.find("Application Log\r\n") + 17);
    std::string last;
    // Of 250 lines the last hundred are 151 to 250.
    for (int n = 151; n <= 250; ++n) last += "line " + std::to_string(n) + "\r\n";
    EXPECT_EQ(tail, last);
}

TEST_F(ErrorReportTest, ASecondReportInTheSameMinuteReplacesTheFirst) {
    std::string first, second;
    // Made again when the minute turned between the two.
    do {
        first = MainProgram::WriteErrorReport(logs.Path() + "/", "first error");
        second = MainProgram::WriteErrorReport(logs.Path() + "/", "second error");
    } while (first != second);
    EXPECT_TRUE(Contains(first, logs.Path() + "/error_report_")) << first;
    size_t reports = 0;
    // Adds 1 for a regular file and 0 for anything else in the folder.
    for (const auto& entry : fs::directory_iterator(logs.Path())) reports += entry.is_regular_file();
    EXPECT_EQ(reports, 1u);
    // The later message is in the file, so the second call wrote over the first report instead of
    // keeping it.
    EXPECT_TRUE(Contains(ReadFile(second), "\r\nsecond error\r\n"));
}

// The dialog in this process, offscreen: shown, and answered at once.
class ErrorDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before every test because the setting is read only once in the process: whichever
        // test shows the first error must find it switched on.
        Core::GetObjectRegistry()->SetString("config/showdebugerrors", "1");
        logFolder = MainProgramLogFolder();
    }
    // The std::string is a copy, so the folder's name does not depend on how long the registry's
    // answer lives.
    static std::string MainProgramLogFolder() {
        return std::string(Core::GetObjectRegistry()->GetString("config/log_dir").view());
    }
    std::string logFolder;
};

TEST_F(ErrorDialogTest, ShowsEveryErrorInTheOneDialogAfterItsEvent) {
    ShowError("22663305,first failure");
    MainProgram::TError* dialog = ErrorForm();
    ASSERT_NE(dialog, nullptr);
    // Read once: switched off now, it still shows until the next start.
    Core::GetObjectRegistry()->SetString("config/showdebugerrors", "0");
    ShowError("22663305,second failure");
    // The dialog is made once and filled again for each error, so the pointer stays the same.
    EXPECT_EQ(ErrorForm(), dialog);
    // No event loop runs between the call and this check: on the main thread ShowError must have
    // set the message by the time it returns.
    EXPECT_EQ(dialog->msg->toPlainText().toStdString(), "22663305,second failure");
    EXPECT_FALSE(dialog->isVisible()) << "without a display it takes Ignore and Continue";
    // The known text is held back although the dialog is switched on, so the box still has the
    // second failure.
    ShowError(std::string("22663305,") + kKnown);
    EXPECT_EQ(dialog->msg->toPlainText().toStdString(), "22663305,second failure");
}

TEST_F(ErrorDialogTest, AnErrorOfAnotherThreadIsShownOnTheMainThread) {
    // The worker is joined before the main thread handles any event. ShowError must therefore not
    // wait for the main thread when another thread calls it, or both would wait for each other for
    // good.
    std::thread([] { ShowError("22663305,failure of a worker"); }).join();
    // qWaitFor handles events while it polls, which gives the worker's error its chance to be
    // shown. The null check comes first because no dialog exists yet when this test runs alone.
    EXPECT_TRUE(QTest::qWaitFor([] {
        return ErrorForm() != nullptr && ErrorForm()->msg->toPlainText() == "22663305,failure of a worker";
    }));
}

TEST_F(ErrorDialogTest, HasThePartsInTheirPlaces) {
    ShowError("22663305,failure");
    MainProgram::TError* dialog = ErrorForm();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Cairnstow Error");
    EXPECT_EQ(dialog->size(), QSize(425, 254));
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(dialog->msg->isReadOnly());
    // Positions and sizes inside the dialog of 425 by 254. A null caption marks a part whose text
    // is not compared.
    const struct {
        QWidget* part;
        QRect place;
        const char* caption;
    } parts[] = {
        {dialog->Image1, {8, 8, 32, 32}, nullptr},
        {dialog->HTMLCredit1, {56, 8, 360, 57}, nullptr},
        {dialog->Bevel1, {8, 72, 408, 2}, nullptr},
        {dialog->msg, {8, 80, 409, 121}, nullptr},
        {dialog->Bevel2, {8, 208, 408, 2}, nullptr},
        {dialog->ignore_continue, {8, 220, 145, 25}, "Ignore and Continue"},
        {dialog->exit_cw, {160, 220, 121, 25}, "Exit Cairnstow"},
        {dialog->report, {288, 220, 129, 25}, "Generate Report"},
    };
    for (const auto& [part, place, caption] : parts) {
        EXPECT_EQ(part->geometry(), place) << part->objectName().toStdString();
        if (caption != nullptr) {
            // The cast is unchecked, so only push buttons may have a caption in the table.
            EXPECT_EQ(static_cast<QPushButton*>(part)->text().toStdString(), caption);
        }
    }
    EXPECT_TRUE(dialog->HTMLCredit1->text().startsWith("Cairnstow has encountered an unexptected problem."));
}

TEST_F(ErrorDialogTest, ReportIsWrittenAndOpenedAndAFailedOneIsLogged) {
    CoreTest::TempFolder tools;
    WriteFile(tools / "xdg-open", "#!/bin/sh\necho \"$1\" > '" + (tools / "opened") + "'\n");
    ::chmod((tools / "xdg-open").c_str(), 0755);
    // The stub's folder comes first, so its xdg-open is found before a real one; the old PATH
    // behind it keeps the other tools within reach.
    CoreTest::ScopedEnvironment path("PATH", (tools.Path() + ":" + std::getenv("PATH")).c_str());
    ShowError("22663305,failure for the report");
    MainProgram::TError* dialog = ErrorForm();
    ASSERT_NE(dialog, nullptr);

    dialog->reportClick();
    // The stub's shell makes the file before its echo writes the line: the
    // test waits for the whole line.
    std::string opened;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        opened = fs::exists(tools / "opened") ? ReadFile(tools / "opened") : "";
        return !opened.empty() && opened.back() == '\n';
    }, 30000));
    // echo ended the path with a newline, which is not part of the file's name.
    opened.pop_back();
    EXPECT_TRUE(Contains(opened, "/error_report_")) << opened;
    EXPECT_TRUE(Contains(ReadFile(opened), "\r\nError Message\r\n22663305,failure for the report\r\n"));

    CoreTest::TempFolder errors;
    CoreTest::LogInto log(errors.Path());
    // The folder "missing" is not made, so the next report has nowhere to go. The log is gathered
    // in the folder above it, where the failure can still be recorded.
    CoreTest::ScopedRegistryValue missing("config/log_dir", (errors / "missing").c_str());
    dialog->reportClick();
    EXPECT_TRUE(Contains(log.Text(), "The error report " + (errors / "missing") + "/error_report_")) << log.Text();
}

TEST_F(ErrorDialogTest, ExitEndsTheApplicationLoop) {
    ShowError("22663305,failure");
    // A timer of 0 ms fires only once exec() runs its loop; a click before that would find no loop
    // to end. If the click did not end it, exec() would not return and the test would hang.
    QTimer::singleShot(0, [] { ErrorForm()->exit_cwClick(); });
    EXPECT_EQ(QApplication::exec(), 0);
}

// The dialog as a person sees it on a display: modal until answered.
class Screen : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test's body from running, so the Screen tests need no
        // display check of their own.
        if (!Kit::HasDisplay()) GTEST_SKIP() << "no X server";
        Core::GetObjectRegistry()->SetString("config/showdebugerrors", "1");
    }
};

// Runs act on the modal dialog once it is shown and painted.
void WhenModalShown(std::function<void(QWidget*)> act) {
    // Tries again every 50 ms until a modal dialog is visible. The timer needs a running event
    // loop, which the dialog's own wait supplies, so this has to be called before the call that
    // opens the dialog. act is copied into the lambda because this function has long returned when
    // the timer fires.
    QTimer::singleShot(50, [act] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr || !dialog->isVisible()) return WhenModalShown(act);
        QTest::qWait(300);  // let the server draw it
        act(dialog);
    });
}

TEST_F(Screen, TheErrorDialogWaitsForItsAnswerAndKeepsItsMessageWhileOpen) {
    CoreTest::TempFolder errors;
    CoreTest::LogInto log(errors.Path());
    QImage shot;
    bool stillOpen = false;
    // The locals captured by reference still exist when this runs, because the ShowError further
    // down returns only after the click.
    WhenModalShown([&](QWidget* dialog) {
        shot = TestScreen::Shoot(dialog, "error_dialog");
        // Raised from within the first dialog's wait. It must return at once, leave the dialog
        // open with its message, and go to the log instead.
        ShowError("22663305,a second failure");
        stillOpen = dialog->isVisible();
        static_cast<MainProgram::TError*>(dialog)->ignore_continue->click();
    });
    // Blocks until the action armed above clicks the button; armed after this line, it would come
    // too late and the test would hang.
    ShowError("22663305,41917551,Unable to open the job file, No such file or directory");
    EXPECT_TRUE(stillOpen);
    ASSERT_NE(ErrorForm(), nullptr);
    EXPECT_FALSE(ErrorForm()->isVisible());
    EXPECT_EQ(ErrorForm()->msg->toPlainText().toStdString(),
              "22663305,41917551,Unable to open the job file, No such file or directory");
    EXPECT_TRUE(Contains(log.Text(), "Not shown while the error dialog is open: 22663305,a second failure"));
    ASSERT_FALSE(shot.isNull());
    EXPECT_GE(shot.width(), 425);
    EXPECT_GE(shot.height(), 254);
}

TEST_F(Screen, TheCleanUpQuestionWaitsForItsAnswer) {
    QImage shot;
    WhenModalShown([&](QWidget* dialog) {
        shot = TestScreen::Shoot(dialog, "clean_dialog");
        // The clean-up question is the only modal dialog opened here, which the unchecked cast
        // relies on.
        static_cast<MainProgram::TClean*>(dialog)->yes->click();
    });
    EXPECT_TRUE(MainProgram::AskToDeleteUserData());
    EXPECT_FALSE(shot.isNull());
    // Escape has to count as a No, so that the data is kept.
    WhenModalShown([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    EXPECT_FALSE(MainProgram::AskToDeleteUserData());
}

// The staged program's start-up error (no frame plug-in), shown or not.
struct StartupCase {
    const char* name;
    const char* setting;  // the line added to the settings; empty for none
    // Judged by the logs, since nobody can answer a dialog offscreen.
    bool shown;
};

void PrintTo(const StartupCase& c, std::ostream* out) { *out << c.name; }

class StartupError : public ::testing::TestWithParam<StartupCase> {};

// The start fails with 255 in every case; the setting decides only whether the error also goes to
// the dialog.
TEST_P(StartupError, ReachesTheDialogOnlyWhenTheSettingAsks) {
    MainTest::ProgramWorld world = MainTest::ProgramWorld::WithEmptyProgramFolder();
    world.SetEnvironment("QT_QPA_PLATFORM", "offscreen");
    fs::create_directories(world.DataFolder());
    // The newline in front keeps the added line apart from a last line without an end. In the
    // "Absent" case only line ends are added, so the program runs with the settings as staged.
    WriteFile(world.DataFolder() + "/cairnstow.ini",
              ReadFile(world.ProgramFolder() + "cairnstow.ini") + "\n" + GetParam().setting + "\n");

    const MainTest::ProgramResult run = world.Run("cwmain", {});

    EXPECT_EQ(run.status, 255) << run.err;
    const std::string events = ReadFile(world.DataFolder() + "/cairnstow.log");
    // Comparing with the expected value also proves that the entry is missing in the "Off" and
    // "Absent" cases.
    EXPECT_EQ(Contains(events, ",,GENERAL WARNING(1260): Cairnstow Error: 22663305,35831277,Unable to find GUI Module"),
              GetParam().shown)
        << events;
    // This entry shows that the dialog was attempted and found no display; with the setting off it
    // must not even be attempted.
    EXPECT_EQ(Contains(ReadFile(world.DataFolder() + "/errors.log"), "No display to show an error on"), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Settings, StartupError,
                         ::testing::Values(StartupCase{"On", "showdebugerrors=1", true},
                                           StartupCase{"Off", "showdebugerrors=0", false},
                                           StartupCase{"Absent", "", false}),
                         [](const ::testing::TestParamInfo<StartupCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
