// The commands of cwfs that the special file systems' tests need: they speak
// to one file-system instance as the handler opened it, so that values,
// commands and streams of file systems that are no folder tree show.
//
//     cwfs ls -l URL                     attribute letters, size and name per entry, tab-separated
//     cwfs put [--mode M] FILE URL       FILE's bytes ("-": standard input) through OpenStream(path, M),
//                                        M "cwo" by default
//     cwfs value URL KEY [--entry NAME]  GetValue(KEY) of the instance, or of its entry NAME
//     cwfs cmd URL COMMAND [ARG]         the answer of Command(COMMAND, ARG)
//     cwfs session URL                   one instance at URL serves standard input's lines
//
// A session line is split as SplitCommandLine splits a command line and is
// one of: "value KEY [--entry NAME]", "cmd COMMAND [ARG]", "put FILE PATH",
// "cat PATH", "ls", "poll COMMAND PREFIX [MAX]" (Command(COMMAND, "") again,
// every 50 ms, up to MAX times, 100 by default, until its answer begins with
// PREFIX; the answer is printed). PATH is a path on the instance's file
// system. A failing line prints its error on standard error and the session
// goes on; it then exits with 1.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Cwfs {

// Runs command with its arguments when it is one of the commands above (for
// "ls", only with "-l"); nothing otherwise. The answer is the exit status:
// 0, 1 after a failure (its text on standard error), 2 for a wrong command line.
std::optional<int> RunSpecialCommand(const std::string& command, const std::vector<std::string>& args);

}  // namespace Cwfs
