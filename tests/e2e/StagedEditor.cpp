/*
 * Gives a test its X server, a program folder and a run of the editor from that folder.
 * EditorScreen has to start the server before an EditorWorld is made, because the constructor
 * reads DISPLAY. MakeEditorFolder returns the path that RunEditor expects, with its closing slash,
 * and both take the same JobWorld. Display and library settings are placed in the test process's
 * own environment.
 */
#include "StagedEditor.h"

#include "Platform/ProcessLauncher.h"
#include "Platform/System.h"
#include "TestScreen.h"

#include <signal.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace E2E {

void EditorScreen::SetUp() { ASSERT_TRUE(TestScreen::Start()) << "no X server"; }

void EditorScreen::TearDown() { TestScreen::Stop(); }

// Members are initialised in the order of their declaration, so display is read before world is
// built.
EditorWorld::EditorWorld() : display(std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "") {
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
}

std::string PlaceBesideTheBuild() {
    // The folder ends in a slash, so the first parent_path only drops that: /b/stage/ becomes
    // /b/stage, then /b.
    return fs::path(Core::Platform::ExecutableFolder()).parent_path().parent_path().string();
}

std::string MakeEditorFolder(const JobWorld& world, const std::string& testPlugin,
                             const std::set<std::string>& ownFiles) {
    const std::string staged = Core::Platform::ExecutableFolder();
    const std::string program = world.Path("program/");
    fs::create_directories(program + "UI");
    fs::copy_file(staged + "cwmain", program + "cwmain");
    fs::create_hard_link(program + "cwmain", program + "cwjob");
    for (const fs::directory_entry& entry : fs::directory_iterator(staged)) {
        const std::string name = entry.path().filename().string();
        // The first three already exist in program, and create_symlink throws on an existing name.
        if (name == "cwmain" || name == "cwjob" || name == "UI" || ownFiles.count(name) != 0) continue;
        fs::create_symlink(entry.path(), program + name);
    }
    for (const fs::directory_entry& plugin : fs::directory_iterator(staged + "UI"))
        fs::create_symlink(plugin.path(), program + "UI/" + plugin.path().filename().string());
    fs::create_symlink(staged + testPlugin, program + "UI/" + fs::path(testPlugin).filename().string());
    return program;
}

int RunEditor(const JobWorld& world, const std::string& program, const std::vector<std::string>& arguments,
              uint32_t timeoutMs) {
    ::setenv("LD_LIBRARY_PATH", Core::Platform::ExecutableFolder().c_str(), 1);
    // A new process namespace applies only to children, hence --fork; --mount-proc makes /proc
    // match it.
    std::vector<std::string> command{"unshare", "--pid", "--fork", "--mount-proc", program + "cwmain"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    Core::Platform::ChildProcess editor = Core::Platform::ChildProcess::Start(command, world.Root());
    EXPECT_GT(editor.Pid(), 0);
    if (editor.Pid() > 0 && !editor.WaitFor(timeoutMs)) {
        ::kill(editor.Pid(), SIGKILL);
        editor.Wait();
        ADD_FAILURE() << "the editor did not end";
    }
    return editor.ExitCode();
}

}  // namespace E2E
