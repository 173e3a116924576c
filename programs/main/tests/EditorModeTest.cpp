// The job editor as a person starts it: the staged program in a program
// folder of the test's own, with the real frame, the real schedule page and
// the engine, and the test pages in place of the pages this build does not
// supply, on the offscreen platform.
#include "ProgramRun.h"

#include "Platform/NamedLock.h"
#include "Platform/System.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"
#include "TestScreen.h"
#include "kit/RunOnMainThread.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using CoreTest::ReadFile;
using CoreTest::WriteFile;
using MainTest::ProgramResult;
using MainTest::ProgramWorld;

using MainTest::Contains;

// Waits up to timeoutMs for condition.
template <class Condition>
bool WaitFor(Condition condition, unsigned timeoutMs = 30000) {
    const uint32_t started = Core::Platform::TickCount();
    while (!condition()) {
        if (Core::Platform::TickCount() - started > timeoutMs) return false;
        Core::Platform::SleepMs(20);
    }
    return true;
}

// A job file as the jobs page writes it.
std::string JobText(const std::string& name) {
    return "<node name=\"" + name + "\">\r\n  <node name=\"Settings\">\r\n    <node name=\"Backup\">\r\n"
           "      <node name=\"BackupType\" value=\"Normal\"/>\r\n    </node>\r\n  </node>\r\n"
           "  <node name=\"Sources\"/>\r\n</node>\r\n";
}

// Which pages an editor gets beside the real frame, schedule page and engine.
struct EditorPages {
    bool slowClosingPage = false;  // the test page that hangs at the close
    bool realJobsPage = false;     // the real jobs page in place of the test one
    // Every real page of the build (and its file systems) in place of the
    // test pages, but for the jobs page, whose test page tells when the
    // window shows.
    bool realOtherPages = false;
};

// Whether the build has a real page plug-in for the test page named file
// ("PTestPageFiles.so" stands for "Files").
bool SuppliedByTheBuild(const std::string& file) {
    for (const char* page : {"PTestPageFiles.so", "PTestPageSaveTo.so", "PTestPageJobStatus.so",
                             "PTestPageRestoreFrom.so"})
        if (file == page) return true;
    return false;
}

// A program folder with the staged frame, schedule page and engine in UI/,
// the test pages beside them (the slow-closing one only when asked), the help
// and the manual; settings of its own that keep the welcome page away.
class Editor {
public:
    explicit Editor(EditorPages pages = {}) : world_(ProgramWorld::WithEmptyProgramFolder()) {
        const std::string staged = Core::Platform::ExecutableFolder();
        const std::string program = world_.ProgramFolder();
        for (const char* plugin : {"PShellFrame.so", "PTimetable.so", "PJobRunner.so"})
            fs::copy_file(staged + "UI/" + plugin, program + "UI/" + plugin);
        if (pages.realJobsPage) fs::copy_file(staged + "UI/PJobList.so", program + "UI/PJobList.so");
        if (pages.realOtherPages) {
            for (const char* plugin : {"PSourcePicker.so", "PTargetPicker.so", "PProgressView.so", "PRestoreSource.so"})
                fs::copy_file(staged + "UI/" + plugin, program + "UI/" + plugin);
            fs::copy(staged + "File", program + "File", fs::copy_options::recursive);
            for (const char* file : {"sources.xml", "targets.xml", "help.xml", "qmlinkc.xml"}) fs::copy_file(staged + file, program + file);
        }
        for (const fs::directory_entry& page : fs::directory_iterator(staged + "tests/pages")) {
            const std::string name = page.path().filename().string();
            if (!pages.slowClosingPage && name == "PTestSlowClose.so") continue;
            if (pages.realJobsPage && name == "PTestJobs.so") continue;
            if (pages.realOtherPages && SuppliedByTheBuild(name)) continue;
            fs::copy_file(page.path(), program + "UI/" + name);
        }
        for (const char* file : {"libschedcore.so", "colors.ini"}) fs::copy_file(staged + file, program + file);
        fs::copy(staged + "Doc", program + "Doc", fs::copy_options::recursive);
        fs::copy(staged + "help", program + "help", fs::copy_options::recursive);
        world_.SetEnvironment("QT_QPA_PLATFORM", "offscreen");
        world_.SetEnvironment("CW_TEST_SHOWN_MARKER", world_.Root() + "/shown");
        fs::create_directories(Data() + "/jobs");
        WriteFile(Data() + "/cairnstow.ini", ReadFile(staged + "cairnstow.ini") + "gui/show_welcome=0\r\n");
    }

    std::string Data() const { return world_.DataFolder(); }
    ProgramWorld& World() { return world_; }

    // Starts the editor and waits until its main window shows the jobs page.
    int StartShown() {
        fs::remove(world_.Root() + "/shown");
        const int pid = world_.Start("cwmain", {});
        // A whole editor's start, sanitized, on a loaded machine: a minute and more.
        EXPECT_TRUE(WaitFor([&] { return fs::exists(world_.Root() + "/shown"); }, 90000)) << ReadFile(Data() + "/errors.log");
        return pid;
    }

    // Stops it as the system's polite stop does and waits for its end.
    ProgramResult Terminate(int pid) {
        ::kill(pid, SIGTERM);
        return world_.Finish(pid);
    }

    // One whole run: start, show, stop.
    ProgramResult Run() { return Terminate(StartShown()); }

private:
    ProgramWorld world_;
};

// A job file with LF line ends: the jobs page's save gives it CR LF, so a
// save that did not happen shows.
void WriteUnsavedJob(const Editor& editor, const std::string& name) {
    std::string text = JobText(name);
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    WriteFile(editor.Data() + "/jobs/" + name + ".xml", text);
}

// Whether text is job name saved whole by the jobs page: its first and last
// lines, the setting it was written with, and CR LF ends throughout. (The
// pages add nodes of their own to the current job as they please.)
bool SavedWhole(const std::string& text, const std::string& name) {
    const std::string last = "</node>\r\n";
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        if (at == 0 || text[at - 1] != '\r') return false;
    return text.starts_with("<node name=\"" + name + "\">\r\n") && text.ends_with(last) &&
           Contains(text, "<node name=\"BackupType\" value=\"Normal\"/>\r\n");
}

TEST(EditorModeTest, WritesTheSystemLogAtEveryStart) {
    Editor editor;
    const ProgramResult first = editor.Run();
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string log = ReadFile(editor.Data() + "/system.log");
    const std::regex layout(
        "OS=Linux [^\r\n]+\r\nRAM_TOTAL=[0-9]+\r\nRAM_USED=[0-9]+\r\nSWAP_TOTAL=[0-9]+\r\nSWAP_USED=[0-9]+\r\n"
        "CAIRNSTOW_PATH=[^\r\n]+/\r\nCAIRNSTOW_VERSION=2\\.3\r\nDRIVES\r\n(\t[^\r\n]+\r\n)+");
    EXPECT_TRUE(std::regex_match(log, layout)) << log;
    EXPECT_TRUE(Contains(log, "CAIRNSTOW_PATH=" + editor.World().ProgramFolder() + "\r\n")) << log;

    WriteFile(editor.Data() + "/system.log", "left from before\r\n");
    ASSERT_EQ(editor.Run().status, 0);
    const std::string second = ReadFile(editor.Data() + "/system.log");
    EXPECT_FALSE(Contains(second, "left from before")) << second;
    EXPECT_TRUE(std::regex_match(second, layout)) << second;
}

// The values of "window.ini"'s four lines.
struct Bounds {
    int left = 0, top = 0, width = 0, height = 0;
};
Bounds ReadBounds(const std::string& text) {
    Bounds bounds;
    const std::regex lines("Left=(-?[0-9]+)\r?\nTop=(-?[0-9]+)\r?\nWidth=([0-9]+)\r?\nHeight=([0-9]+)\r?\n");
    std::smatch match;
    EXPECT_TRUE(std::regex_match(text, match, lines)) << text;
    if (match.size() == 5)
        bounds = {std::stoi(match[1]), std::stoi(match[2]), std::stoi(match[3]), std::stoi(match[4])};
    return bounds;
}

TEST(EditorModeTest, ReopensWhereItClosed) {
    Editor editor;
    const std::string file = editor.Data() + "/window.ini";
    ASSERT_EQ(editor.Run().status, 0);
    ReadBounds(ReadFile(file));  // written at the first close, four lines

    WriteFile(file, "Left=30\r\nTop=40\r\nWidth=740\r\nHeight=560\r\n");
    ASSERT_EQ(editor.Run().status, 0);
    const Bounds restored = ReadBounds(ReadFile(file));
    EXPECT_EQ(restored.left, 30);
    EXPECT_EQ(restored.top, 40);
    EXPECT_EQ(restored.width, 740);
    EXPECT_EQ(restored.height, 560);

    // A damaged left edge keeps the one the window has; the rest is taken.
    WriteFile(file, "Left=far\r\nTop=50\r\nWidth=750\r\nHeight=570\r\n");
    ASSERT_EQ(editor.Run().status, 0);
    const Bounds damaged = ReadBounds(ReadFile(file));
    EXPECT_EQ(damaged.top, 50);
    EXPECT_EQ(damaged.width, 750);
    EXPECT_EQ(damaged.height, 570);

    // Bounds off every screen are brought back onto it.
    WriteFile(file, "Left=9000\r\nTop=-7000\r\nWidth=740\r\nHeight=560\r\n");
    ASSERT_EQ(editor.Run().status, 0);
    const Bounds clamped = ReadBounds(ReadFile(file));
    EXPECT_GE(clamped.left, 0);
    EXPECT_LT(clamped.left, 9000 - 740);
    EXPECT_GE(clamped.top, 0);
    EXPECT_EQ(clamped.width, 740);
}

TEST(EditorModeTest, ASecondEditorIsRefusedWhileOneRuns) {
    Editor editor;
    const int first = editor.StartShown();
    const ProgramResult second = editor.World().Run("cwmain", {});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(Contains(second.err,
                         "An instance of Cairnstow is already running on this system. Please close the other "
                         "instance and try again."))
        << second.err;
    EXPECT_EQ(editor.Terminate(first).status, 0);
}

TEST(EditorModeTest, TerminationClosesTheWindowAndTheJobsAreSaved) {
    Editor editor;
    for (const char* name : {"Daily", "Weekly"}) WriteUnsavedJob(editor, name);
    const ProgramResult run = editor.Run();
    EXPECT_EQ(run.status, 0) << run.err;
    for (const char* name : {"Daily", "Weekly"})
        EXPECT_TRUE(SavedWhole(ReadFile(editor.Data() + "/jobs/" + name + ".xml"), name)) << name;
    EXPECT_TRUE(Contains(ReadFile(editor.Data() + "/cairnstow.log"), "Stopped Cairnstow GUI"));
    EXPECT_FALSE(Contains(ReadFile(editor.Data() + "/errors.log"), "forced shutdown"));
}

// "stop.action" in the program folder (an uninstall's request) ends the
// editor at the jobs page's first tick, before any job is loaded, so no job
// file is written on the way out.
TEST(EditorModeTest, TheStopRequestInTheProgramFolderEndsTheEditor) {
    Editor editor({.realJobsPage = true});
    WriteUnsavedJob(editor, "Daily");
    const std::string unsaved = ReadFile(editor.Data() + "/jobs/Daily.xml");
    WriteFile(editor.World().ProgramFolder() + "stop.action", "");
    const ProgramResult run = editor.World().Run("cwmain", {});
    EXPECT_EQ(run.status, 0) << run.err << ReadFile(editor.Data() + "/errors.log");
    EXPECT_TRUE(Contains(ReadFile(editor.Data() + "/cairnstow.log"), "Stopped Cairnstow GUI"));
    EXPECT_EQ(ReadFile(editor.Data() + "/jobs/Daily.xml"), unsaved);
}

TEST(EditorModeTest, APageThatHangsAtTheCloseIsEndedAfterASecond) {
    Editor editor({.slowClosingPage = true});
    const int pid = editor.StartShown();
    const uint32_t stopped = Core::Platform::TickCount();
    const ProgramResult run = editor.Terminate(pid);
    const uint32_t took = Core::Platform::TickCount() - stopped;
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_LT(took, 30000u) << "the page blocks for 60 s";
    const std::string errors = ReadFile(editor.Data() + "/errors.log");
    const std::regex lines(
        "[^\n]*92525059,Close application timed out, forced shutdown, [^\n]*\n"
        "[^\n]*81015838,Terminating event loop, [^\n]*\n"
        "[^\n]*68567303,Terminating main thread, [^\n]*\n");
    EXPECT_TRUE(std::regex_search(errors, lines)) << errors;
}

TEST(EditorModeTest, AClosingSaveThatOutlastsTheSecondIsNotCut) {
    Editor editor;
    editor.World().SetEnvironment("CW_TEST_JOBS_SAVE_MS", "400");
    const std::vector<std::string> names = {"One", "Two", "Three", "Four"};
    for (const std::string& name : names) WriteUnsavedJob(editor, name);
    const ProgramResult run = editor.Run();
    // The process may well be ended by force, but only once the saves are done.
    EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status << run.err;
    for (const std::string& name : names)
        EXPECT_TRUE(SavedWhole(ReadFile(editor.Data() + "/jobs/" + name + ".xml"), name)) << name;
    size_t files = 0;
    for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator(editor.Data() + "/jobs")) ++files;
    EXPECT_EQ(files, names.size()) << "no temporary file is left";
}

TEST(EditorModeTest, ANormalCloseLogsNothingAndWritesTheColourReference) {
    Editor editor({.realOtherPages = true});
    // Only an existing reference file is filled in.
    const std::string reference = editor.World().ProgramFolder() + "colors_r.ini";
    WriteFile(reference, "");
    const ProgramResult run = editor.Run();
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string errors = ReadFile(editor.Data() + "/errors.log");
    EXPECT_FALSE(Contains(errors, "Object not in list")) << errors;
    EXPECT_EQ(errors, "") << "a normal close logs nothing";
    const std::string keys = ReadFile(reference);
    for (const char* key : {"\nDockTab = ", "\nScheduleView = ", "\nSaveTo = ", "\nSideBar/pg/Search"})
        EXPECT_TRUE(Contains("\n" + keys, key)) << key << " in\n" << keys.substr(0, 2000);
}

// The editor on the test's own X server, as a person sees it (the "screen"
// label).
class EditorScreen : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Kit::HasDisplay()) GTEST_SKIP() << "no X server";
    }
};

// The names of the X server's windows, as xwininfo lists them.
std::vector<std::string> WindowNames() {
    std::string listing;
    if (FILE* pipe = ::popen("xwininfo -root -tree 2>/dev/null", "r")) {
        char buffer[4096];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) listing.append(buffer, got);
        ::pclose(pipe);
    }
    std::vector<std::string> names;
    const std::regex named("0x[0-9a-f]+ \"([^\"]*)\"");
    for (std::sregex_iterator at(listing.begin(), listing.end(), named), end; at != end; ++at)
        names.push_back((*at)[1]);
    return names;
}

TEST_F(EditorScreen, TheWindowTitlesAreTheCaptionsAloneAndTheWelcomePageStandsInTheMiddle) {
    Editor editor;
    editor.World().SetEnvironment("DISPLAY", std::getenv("DISPLAY"));
    editor.World().SetEnvironment("QT_QPA_PLATFORM", "xcb");
    WriteFile(editor.Data() + "/cairnstow.ini", ReadFile(Core::Platform::ExecutableFolder() + "cairnstow.ini"));
    const int pid = editor.StartShown();
    const auto has = [](const std::vector<std::string>& names, const char* name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    std::vector<std::string> names;
    EXPECT_TRUE(WaitFor([&] {
        names = WindowNames();
        return has(names, "Cairnstow 2.0") && has(names, "Welcome");
    }));
    for (const std::string& name : names)
        EXPECT_TRUE(name == "Cairnstow 2.0" || !Contains(name, "Cairnstow 2.0")) << name;

    // The welcome page's button strip, in the middle of the screen.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint corner = screen.center() - QRect(0, 0, 419, 281).center();
    QImage shot;
    EXPECT_TRUE(WaitFor([&] {
        shot = TestScreen::ShootScreen("editor_welcome");
        return !shot.isNull() && QColor(shot.pixel(corner + QPoint(10, 270))) == QColor(243, 242, 233);
    })) << "the welcome page is not in the middle of the screen";
    EXPECT_EQ(editor.Terminate(pid).status, 0);
}

TEST(EditorModeTest, WithoutAScreenTheEditorSaysSoAndFails) {
    Editor editor;
    editor.World().SetEnvironment("QT_QPA_PLATFORM", "");
    const ProgramResult run = editor.World().Run("cwmain", {});
    EXPECT_EQ(run.status, 255);
    EXPECT_TRUE(Contains(run.err, "The job editor needs a display")) << run.err;
}

}  // namespace
