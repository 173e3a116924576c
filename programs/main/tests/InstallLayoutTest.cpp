// What `cmake --install` puts under a prefix, here into a scratch DESTDIR:
// the program folder without the test-only files, the programs linked into
// bin/ so that they run from there, and under share/ the editor's menu entry,
// the suite's icon and a manual page for every program, each valid for the
// tools that read them; and all of it listed in the install's manifest, from
// which an uninstall removes.
#include "Platform/ProcessLauncher.h"
#include "ProgramRun.h"
#include "TempFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

using MainTest::Exists;

// Where the pages and entries are installed to; nothing lands there itself.
constexpr char kPrefix[] = "/opt/cairnstow-install-test";

// Runs argv and answers its exit status, what it wrote in output.
int RunTool(const std::vector<std::string>& argv, const std::string& scratch, std::string& output) {
    Core::Platform::StartOptions options;
    options.outputFile = scratch + "/output.txt";
    fs::remove(options.outputFile);
    Core::Platform::ChildProcess child = Core::Platform::ChildProcess::Start(argv, options);
    const int status = child.Wait();
    output = CoreTest::ReadFile(options.outputFile);
    return status;
}

// A page as man shows it on no terminal, without the overstrikes of bold.
std::string Plain(std::string text) {
    for (size_t at; (at = text.find('\b')) != std::string::npos;) text.erase(at > 0 ? at - 1 : at, 2);
    return text;
}

TEST(InstallLayout, InstallsTheProgramFolderTheLinksTheMenuEntryTheIconAndTheManualPagesUnderDestdir) {
    CoreTest::TempFolder destdir;
    CoreTest::TempFolder scratch;
    std::string output;
    ASSERT_EQ(RunTool({"env", "DESTDIR=" + destdir.Path(), "cmake", "--install", CW_BINARY_DIR, "--prefix", kPrefix},
                  scratch.Path(), output),
              0)
        << output;
    EXPECT_FALSE(Exists(kPrefix)) << "DESTDIR holds everything";
    const std::string root = destdir.Path() + kPrefix;
    const std::string folder = root + "/lib/cairnstow/";

    for (const char* shipped : {"cwmain", "cwjob", "libbaselib.so", "libsetupaid.so", "UI/PJobRunner.so",
                                "File/PLocalFS.so", "File/PArchive.so", "cairnstow.ini", "sources.xml",
                                "DefaultJobs/_default.xml", "DefaultActionTemplates"})
        EXPECT_TRUE(Exists(folder + shipped)) << shipped;
    for (const char* testOnly : {"cwfs", "File/PMemFS.so", "File/storage_fake.so", "tests", "testplugins",
                                 "cwmain_tests", "backuptest"})
        EXPECT_FALSE(Exists(folder + testOnly)) << testOnly;
    for (const char* program : {"cwmain", "cwjob"}) {
        const std::string link = root + "/bin/" + program;
        ASSERT_TRUE(fs::is_symlink(link)) << program;
        EXPECT_EQ(fs::read_symlink(link), fs::path("../lib/cairnstow") / program);
        EXPECT_EQ(Core::Platform::RunAndWait({link, "--test"}), 0) << program;
    }

    const std::string entry = root + "/share/applications/cairnstow.desktop";
    EXPECT_EQ(RunTool({"desktop-file-validate", entry}, scratch.Path(), output), 0) << output;
    EXPECT_EQ(output, "") << "no hint either";
    const std::string entryText = CoreTest::ReadFile(entry);
    EXPECT_NE(entryText.find("\nExec=" + std::string(kPrefix) + "/bin/cwmain\n"), std::string::npos) << entryText;
    EXPECT_NE(entryText.find("\nIcon=cairnstow\n"), std::string::npos) << entryText;

    // The icon at every size the desktop draws, and the drawing for the others.
    for (const int size : {32, 48, 64, 128, 256}) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const QImage icon(QString::fromStdString(root + "/share/icons/hicolor/" + name + "/apps/cairnstow.png"), "PNG");
        ASSERT_FALSE(icon.isNull()) << name;
        EXPECT_EQ(icon.size(), QSize(size, size));
    }
    const std::string drawing = CoreTest::ReadFile(root + "/share/icons/hicolor/scalable/apps/cairnstow.svg");
    EXPECT_NE(drawing.find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos) << drawing;

    for (const char* program : {"cwmain", "cwjob", "cwplansvc", "cwtray", "cwdiscd"}) {
        const std::string page = root + "/share/man/man1/" + program + ".1";
        ASSERT_EQ(RunTool({"env", "MANWIDTH=80", "man", "-l", page}, scratch.Path(), output), 0)
            << program << ": " << output;
        const std::string shown = Plain(output);
        EXPECT_NE(shown.find(std::string("NAME\n       ") + program + " "), std::string::npos) << shown;
        EXPECT_NE(shown.find(std::string("SYNOPSIS\n       ") + program), std::string::npos) << shown;
        EXPECT_NE(shown.find("--version"), std::string::npos) << shown;
        for (const char* section : {"\nEXIT STATUS\n", "\nFILES\n", "\nEXAMPLES\n"})
            EXPECT_NE(shown.find(section), std::string::npos) << program << " lacks" << section;
        // The footer: product and version, the date and the page's name, on
        // one line of 80 columns.
        std::istringstream lines(shown);
        std::string line;
        std::string footer;
        while (std::getline(lines, line))
            if (!line.empty()) footer = line;
        EXPECT_LE(footer.size(), 80u) << footer;
        EXPECT_EQ(footer.rfind("Cairnstow 2.0 (2.3) ", 0), 0u) << footer;
        std::string upper = program;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_TRUE(footer.ends_with(" " + upper + "(1)")) << footer;
    }
    // cwjob's synopsis is its own; the editor's forms are cwmain's.
    ASSERT_EQ(RunTool({"env", "MANWIDTH=80", "man", "-l", root + "/share/man/man1/cwjob.1"}, scratch.Path(), output), 0);
    const std::string job = Plain(output);
    const std::string synopsis = job.substr(job.find("SYNOPSIS"), job.find("DESCRIPTION") - job.find("SYNOPSIS"));
    EXPECT_EQ(synopsis.find("cwmain"), std::string::npos) << synopsis;
    EXPECT_EQ(synopsis.find("--install"), std::string::npos) << synopsis;
    // Every switch of the editor is an option of its own, not running text.
    ASSERT_EQ(RunTool({"env", "MANWIDTH=80", "man", "-l", root + "/share/man/man1/cwmain.1"}, scratch.Path(), output), 0);
    const std::string editor = Plain(output);
    for (const char* option : {"--install", "--installcurrentuser", "--askclean", "--uninstall", "--status"})
        EXPECT_NE(editor.find(std::string("\n       ") + option + "\n"), std::string::npos) << option << "\n" << editor;

    // Uninstalling removes what the install's manifest lists: then nothing but
    // empty folders is left.
    std::istringstream manifest(CoreTest::ReadFile(std::string(CW_BINARY_DIR) + "/install_manifest.txt"));
    for (std::string installed; std::getline(manifest, installed);) fs::remove(destdir.Path() + installed);
    for (const auto& left : fs::recursive_directory_iterator(destdir.Path()))
        EXPECT_TRUE(left.is_directory() && !left.is_symlink()) << "left after the uninstall: " << left.path();
}

}  // namespace
