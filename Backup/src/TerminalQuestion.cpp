/*
 * Prints a run's question on the terminal together with a shell command that answers it. Notify
 * reacts to requests alone and needs a user interaction with an action path, since that file is
 * where the answer is written. It returns 0 in every case: asking here does not supply the answer.
 */
#include "TerminalQuestion.h"

#include "JobStatusFiles.h"

namespace {

// text as one word of a shell command line.
std::string ShellWord(const std::string& text) {
    std::string word = "'";
    // A single quote cannot stand inside single quotes, so each one closes the word, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

}  // namespace

int TerminalQuestion::Notify(int kind, const Core::MString& first, const Core::MString& second) {
    if (kind != kRequest) return 0;
    const UserInteraction* interaction = GetUserInteraction();
    if (interaction == nullptr || interaction->ActionPath().empty()) return 0;
    terminal_.Ask(QuestionText(std::string(first.view()), std::string(second.view()), interaction->ActionPath()));
    return 0;
}

std::string TerminalQuestion::QuestionText(const std::string& title, const std::string& request,
                                           const std::string& actionPath) {
    const std::string action = ShellWord(actionPath);
    // The doubled backslashes leave \r\n as text in the command, for the shell's printf to turn
    // into CR LF.
    return "cwjob: " + title + " " + request + "\n" +
           "cwjob: the run waits for an answer; to go on, type in another terminal:\n" +
           "  printf 'Action=Continue\\r\\n' > " + action + "\n" +
           "cwjob: Ctrl-C (or 'Action=Stop' in that file) stops the run; with no answer within the job's "
           "time-out (config/job/timeout) it fails";
}
