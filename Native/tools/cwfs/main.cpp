// cwfs: a shell's way into the virtual file system.
//
//     cwfs cp [-r] SRC DST   copy the file (-r: the folder tree) at SRC into the folder DST
//     cwfs ls [-r] URL       one line per entry, its path relative to URL, "/" after a folder
//     cwfs cat URL           the file's bytes on standard output
//     cwfs rm URL            remove the file (or empty folder)
//
// A URL without a scheme is a local path; "file://" lists the drives. Every
// failure prints the error text and exits with 1; a wrong command line exits
// with 2.
#include "Commands.h"

#include "Object/Exception.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

int Usage() {
    std::cerr << "usage: cwfs cp [-r] SRC DST | ls [-r] URL | cat URL | rm URL\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage();
    const std::string command = args.front();
    args.erase(args.begin());
    bool recursive = false;
    if (!args.empty() && args.front() == "-r" && (command == "cp" || command == "ls")) {
        recursive = true;
        args.erase(args.begin());
    }
    try {
        if (command == "cp" && args.size() == 2)
            Cwfs::Copy(Cwfs::UrlOf(args[0]), Cwfs::UrlOf(args[1]), recursive);
        else if (command == "ls" && args.size() == 1)
            Cwfs::List(Cwfs::UrlOf(args[0]), recursive, std::cout);
        else if (command == "cat" && args.size() == 1 && !recursive)
            Cwfs::Print(Cwfs::UrlOf(args[0]), std::cout);
        else if (command == "rm" && args.size() == 1 && !recursive)
            Cwfs::Remove(Cwfs::UrlOf(args[0]));
        else
            return Usage();
        std::cout.flush();
        return std::cout ? 0 : 1;
    } catch (const Core::Exception& e) {
        std::cerr << "cwfs: " << e.Message() << "\n";
    } catch (...) {
        std::cerr << "cwfs: Unknown Error\n";
    }
    return 1;
}
