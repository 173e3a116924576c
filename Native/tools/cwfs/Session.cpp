/*
 * Runs a script against one file-system instance, one command per line. RunSession splits each
 * line into words, and RunLine picks the command by its verb and word count. Because the instance
 * outlives the line, a listing position left by one line is still there for the next. An exception
 * from a command is printed and sets the status to 1 without ending the loop.
 */
#include "Session.h"

#include "InstanceCommands.h"

#include "Object/Exception.h"
#include "Platform/ProcessLauncher.h"

#include <optional>
#include <string>
#include <vector>

namespace Cwfs {

namespace {

constexpr int kBadLineCode = 84407215;
constexpr int kDefaultPollTries = 100;

// Runs one split line.
void RunLine(Core::IFileSystem& fs, const std::vector<std::string>& words, std::ostream& out) {
    // Needs at least one word; RunSession skips empty lines before calling.
    const std::string& verb = words[0];
    const size_t count = words.size();
    if (verb == "value" && count == 2) {
        out << Value(fs, words[1], std::nullopt) << '\n';
    } else if (verb == "value" && count == 4 && words[2] == "--entry") {
        out << Value(fs, words[1], words[3]) << '\n';
    } else if (verb == "cmd" && (count == 2 || count == 3)) {
        const Core::MString argument(count == 3 ? words[2].c_str() : "");
        out << fs.Command(Core::MString(words[1].c_str()), argument).view() << '\n';
    } else if (verb == "put" && count == 3) {
        Put(fs, Core::MPathString(words[2].c_str()), ReadInput(words[1]), "cwo");
    } else if (verb == "cat" && count == 2) {
        Cat(fs, Core::MPathString(words[1].c_str()), out);
    } else if (verb == "ls" && count == 1) {
        LongList(fs, out);
    } else if (verb == "poll" && (count == 3 || count == 4)) {
        // A count that std::stoi cannot parse throws a standard exception, which RunSession
        // reports as "Unknown Error".
        const int tries = count == 4 ? std::stoi(words[3]) : kDefaultPollTries;
        out << Poll(fs, words[1], words[2], tries) << '\n';
    } else {
        Core::Raise(kBadLineCode, "Not a session line: " + verb);
    }
}

}  // namespace

int RunSession(Core::IFileSystem& fs, std::istream& script, std::ostream& out, std::ostream& err) {
    int status = 0;
    for (std::string line; std::getline(script, line);) {
        const std::vector<std::string> words = Core::Platform::SplitCommandLine(line);
        if (words.empty()) continue;
        try {
            RunLine(fs, words, out);
        } catch (const Core::Exception& e) {
            err << "cwfs: " << e.Message() << "\n";
            status = 1;
        } catch (...) {
            err << "cwfs: Unknown Error\n";
            status = 1;
        }
        // Flushed after each line so that a program driving the session can read this answer
        // before it sends the next line.
        out.flush();
    }
    return status;
}

}  // namespace Cwfs
