/*
 * Decides whether a command line is one of the instance commands and, if so, runs it and gives its
 * exit status. RunSpecialCommand takes the options out of a copy of the arguments, then matches
 * the command against the number of operands left. ReportFailures wraps the run, so exceptions
 * become status 1, while the 2 from Usage and the result of RunSession pass through.
 */
#include "SpecialCommands.h"

#include "Commands.h"
#include "InstanceCommands.h"
#include "OpenFileSystem.h"
#include "Session.h"

#include "IO/IFileSystem.h"
#include "Object/Exception.h"

#include <iostream>

namespace Cwfs {

namespace {

int Usage() {
    std::cerr << "usage: cwfs ls -l URL | put [--mode M] FILE URL | value URL KEY [--entry NAME]"
                 " | cmd URL COMMAND [ARG] | session URL\n";
    return 2;
}

// Takes "NAME VALUE" out of args; nothing when it is not there.
std::optional<std::string> TakeOption(std::vector<std::string>& args, const std::string& name) {
    // Stops one short of the end, so an option name without a value stays in args and counts as an
    // operand.
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] != name) continue;
        std::string value = args[i + 1];
        const auto at = args.begin() + static_cast<std::ptrdiff_t>(i);
        args.erase(at, at + 2);
        return value;
    }
    return std::nullopt;
}

}  // namespace

std::optional<int> RunSpecialCommand(const std::string& command, const std::vector<std::string>& given) {
    std::vector<std::string> args = given;
    const bool longList = command == "ls" && std::erase(args, "-l") > 0;
    if (command != "put" && command != "value" && command != "cmd" && command != "session" && !longList)
        return std::nullopt;
    const std::optional<std::string> mode = command == "put" ? TakeOption(args, "--mode") : std::nullopt;
    const std::optional<std::string> entry = command == "value" ? TakeOption(args, "--entry") : std::nullopt;
    const size_t operands = args.size();
    return ReportFailures([&] {
        if (longList && operands == 1) {
            // The temporary reference keeps the file system alive until the whole statement has
            // run.
            LongList(*OpenFileSystem(UrlOf(args[0])), std::cout);
        } else if (command == "put" && operands == 2) {
            const Core::MURLString url = UrlOf(args[1]);
            // FILE is read in full before Put starts, so an unreadable one raises before the
            // target stream is opened.
            Put(*OpenFileSystem(url), PathOn(url), ReadInput(args[0]), mode.value_or("cwo"));
        } else if (command == "value" && operands == 2) {
            std::cout << Value(*OpenFileSystem(UrlOf(args[0])), args[1], entry) << '\n';
        } else if (command == "cmd" && (operands == 2 || operands == 3)) {
            const Core::MString argument(operands == 3 ? args[2].c_str() : "");
            std::cout << OpenFileSystem(UrlOf(args[0]))->Command(Core::MString(args[1].c_str()), argument).view()
                      << '\n';
        } else if (command == "session" && operands == 1) {
            return RunSession(*OpenFileSystem(UrlOf(args[0])), std::cin, std::cout, std::cerr);
        } else {
            return Usage();
        }
        return 0;
    });
}

}  // namespace Cwfs
