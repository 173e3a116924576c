// What `cmake --install` puts under a prefix, here into a scratch DESTDIR:
// the program folder without the test-only files, the programs linked into
// bin/ so that they run from there, and under share/ the editor's menu entry,
// the suite's icon and a manual page for every program, each valid for the
// tools that read them; and all of it listed in the install's manifest, from
// which an uninstall removes.
#include "Platform/ProcessLauncher.h"
#include "TempFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

bool Exists(const std::string& path) { return fs::exists(fs::symlink_status(path)); }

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

    const QImage icon(QString::fromStdString(root + "/share/icons/hicolor/32x32/apps/cairnstow.png"), "PNG");
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(32, 32));

    for (const char* program : {"cwmain", "cwjob", "cwplansvc", "cwtray", "cwdiscd"}) {
        const std::string page = root + "/share/man/man1/" + program + ".1";
        ASSERT_EQ(RunTool({"man", "-l", page}, scratch.Path(), output), 0) << program << ": " << output;
        const std::string shown = Plain(output);
        EXPECT_NE(shown.find(std::string("NAME\n       ") + program + " "), std::string::npos) << shown;
        EXPECT_NE(shown.find("SYNOPSIS\n       cw"), std::string::npos) << shown;
        EXPECT_NE(shown.find("--version"), std::string::npos) << shown;
        EXPECT_NE(CoreTest::ReadFile(page).find("Cairnstow 2.0 Desktop Version (2.3)"), std::string::npos) << page;
    }

    // Uninstalling removes what the install's manifest lists: then nothing but
    // empty folders is left.
    std::istringstream manifest(CoreTest::ReadFile(std::string(CW_BINARY_DIR) + "/install_manifest.txt"));
    for (std::string installed; std::getline(manifest, installed);) fs::remove(destdir.Path() + installed);
    for (const auto& left : fs::recursive_directory_iterator(destdir.Path()))
        EXPECT_TRUE(left.is_directory() && !left.is_symlink()) << "left after the uninstall: " << left.path();
}

}  // namespace
