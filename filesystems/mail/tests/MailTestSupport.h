// A Maildir of the test's own, in either layout, and the cwfs runs that read
// and write it: the runs' registry, data folder and "errors.log" live in the
// test's folder, and their "mail/store" setting names the test's store.
// Local times are UTC, so that the date in a name can be foreseen.
#pragma once

#include "CwfsRun.h"
#include "IsolatedRegistry.h"
#include "TempFolder.h"

#include "Object/Exception.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace MailTest {

enum class Layout { Dotted, Nested };

// The prefix of every mail URL.
inline const std::string kTop = "outlook://Agents/Microsoft Outlook";
inline const std::string kMailbox = kTop + "/Mailbox";

// A message's text with the three header fields a listing reads, with the
// line ends of a message file in a Maildir (LF).
inline std::string Message(const std::string& subject, const std::string& from, const std::string& date,
                           const std::string& body = "Hello.\n") {
    return "From: " + from + "\nTo: bob@example.org\nSubject: " + subject + "\nDate: " + date + "\nMessage-ID: <" +
           std::to_string(std::hash<std::string>{}(subject + date)) + "@example.org>\n\n" + body;
}

struct ProgramOutput {
    int status = -1;  // -1 when it did not exit normally
    std::string out;
};

// Runs another program (found in PATH) and answers its status and output.
inline ProgramOutput RunProgram(const std::vector<std::string>& args) {
    int out[2];
    if (::pipe(out) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ProgramOutput result;
    result.out = NativeTest::Drain(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

class MailWorld {
public:
    explicit MailWorld(Layout layout = Layout::Dotted) : layout_(layout) {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        CoreTest::IsolateProcessRegistry(root.Path());
        std::filesystem::create_directories(DataFolder());
        UseStore(Store());
        MakeMaildir(Store());
    }

    std::string Store() const { return root / "Maildir"; }
    std::string DataFolder() const { return root / "common/Morvane/Cairnstow/2"; }
    std::string ErrorLog() const { return CoreTest::ReadFile(DataFolder() + "/errors.log"); }

    // The runs read their store from "mail/store".
    void UseStore(const std::string& store) const {
        std::string settings = CoreTest::ReadFile(std::string(Core::GetAppPath()) + "cairnstow.ini");
        if (!settings.empty() && settings.back() != '\n') settings += "\r\n";
        CoreTest::WriteFile(DataFolder() + "/cairnstow.ini", settings + "mail/store=" + store + "\r\n");
    }

    // The maildir of a folder given by its levels ("" the inbox; "Work/Reports").
    std::string FolderPath(const std::string& levels) const {
        if (levels.empty()) return Store();
        if (layout_ == Layout::Nested) return Store() + "/" + levels;
        std::string dotted = levels;
        for (char& c : dotted)
            if (c == '/') c = '.';
        return Store() + "/." + dotted;
    }

    static void MakeMaildir(const std::string& path) {
        for (const char* part : {"cur", "new", "tmp"}) std::filesystem::create_directories(path + "/" + part);
    }
    // Makes the folder and answers its maildir.
    std::string AddFolder(const std::string& levels) const {
        const std::string path = FolderPath(levels);
        MakeMaildir(path);
        return path;
    }
    // Puts text into the folder as the file part/name ("cur/1.a:2,S").
    std::string AddFile(const std::string& levels, const std::string& file, const std::string& text) const {
        const std::string path = AddFolder(levels) + "/" + file;
        CoreTest::WriteFile(path, text);
        return path;
    }

    NativeTest::CwfsRun Run(const std::vector<std::string>& args, const std::string& input = {}) const {
        return NativeTest::Cwfs(args, scratch.Path(), {input});
    }

    CoreTest::TempFolder root;
    CoreTest::TempFolder scratch;

private:
    Layout layout_;
};

}  // namespace MailTest
