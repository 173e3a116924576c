// cwfs: a shell's way into the virtual file system.
//
//     cwfs cp [-r] [archive options] SRC DST
//                            copy the file (-r: the folder tree) at SRC into the folder DST
//     cwfs ls [-r] URL       one line per entry, its path relative to URL, "/" after a folder
//     cwfs cat URL           the file's bytes on standard output
//     cwfs rm URL            remove the file (or empty folder)
// and the commands of SpecialCommands.h (ls -l, put, value, cmd, session).
//
// A URL without a scheme is a local path; "file://" lists the drives. A URL
// "cwa://" + an archive file's URL (+ a folder inside it) names a place in an
// archive: a DST there creates or replaces the archive, with
//     --compression N   0 to 9, default 5
//     --encryption N    0 to 9, default 0
//     --password P      the archive's password
// and --password P also reads an encrypted archive (with any command).
// Every failure prints the error text and exits with 1; a wrong command line
// exits with 2.
#include "ArchiveUrl.h"
#include "Commands.h"
#include "SpecialCommands.h"

#include "Object/Exception.h"
#include "Program/StandardSwitches.h"

#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr char kUsage[] =
    "Usage: cwfs cp [-r] [--compression N] [--encryption N] [--password P] SRC DST\n"
    "  or:  cwfs ls [-r] URL | cat URL | rm URL\n"
    "  or:  cwfs ls -l URL | put [--mode M] FILE URL | value URL KEY [--entry NAME]\n"
    "  or:  cwfs cmd URL COMMAND [ARG] | session URL\n"
    "Drives every file system of the suite from a shell. A URL without a scheme is\n"
    "a local path; cwa:// followed by an archive file's URL names a place in it.\n"
    "\n"
    "  -r                 the whole folder tree (cp, ls)\n"
    "  --compression N    0 to 9, default 5 (cp into an archive)\n"
    "  --encryption N     0 to 9, default 0 (cp into an archive)\n"
    "  --password P       the archive's password\n"
    "  -h, --help         prints this text\n"
    "  --version          prints the version\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 a wrong command line.\n";

int Usage() {
    std::cerr << kUsage;
    return 2;
}

// A level 0 to 9, or none.
std::optional<int> Level(const std::string& text) {
    if (text.size() != 1 || text[0] < '0' || text[0] > '9') return std::nullopt;
    return text[0] - '0';
}

}  // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> status = Core::Program::AnswerStandardSwitch(argc, argv, kUsage)) return *status;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage();
    const std::string command = args.front();
    args.erase(args.begin());
    if (const std::optional<int> status = Cwfs::RunSpecialCommand(command, args)) return *status;
    bool recursive = false;
    Cwfs::ArchiveOptions options;
    std::vector<std::string> operands;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "-r" && (command == "cp" || command == "ls")) {
            recursive = true;
        } else if ((arg == "--compression" || arg == "--encryption") && hasValue && command == "cp") {
            const std::optional<int> level = Level(args[++i]);
            if (!level) return Usage();
            (arg == "--compression" ? options.compression : options.encryption) = *level;
        } else if (arg == "--password" && hasValue) {
            options.password = args[++i];
        } else {
            operands.push_back(arg);
        }
    }
    return Cwfs::ReportFailures([&] {
        if (options.password) Cwfs::OfferPassword(*options.password);
        if (command == "cp" && operands.size() == 2)
            Cwfs::Copy(Cwfs::UrlOf(operands[0]), Cwfs::UrlOf(operands[1]), recursive, options);
        else if (command == "ls" && operands.size() == 1)
            Cwfs::List(Cwfs::UrlOf(operands[0]), recursive, std::cout);
        else if (command == "cat" && operands.size() == 1 && !recursive)
            Cwfs::Print(Cwfs::UrlOf(operands[0]), std::cout);
        else if (command == "rm" && operands.size() == 1 && !recursive)
            Cwfs::Remove(Cwfs::UrlOf(operands[0]));
        else
            return Usage();
        return 0;
    });
}
