// cwregistry_helper: runs registry operations in a process of its own, so
// that each test meets a registry that has not been made yet.
//
//   cwregistry_helper <result> <operation> [arguments] <operation> ...
//
// Standard error goes to <result>.stderr (errors logged before the log
// folder is known end up there). Each operation adds one line to <result>:
// "ok" or "ok <value>" when it succeeded, "error <message>" when it raised;
// CR and LF in a value are written as "\r" and "\n". Operations:
//   open                   GetObjectRegistry
//   get <name>             GetString
//   set <name> <value>     SetString
//   exists <name>          Exists ("1" or "0")
//   close                  CloseObjectRegistry
//   expand <text>          MPathString(text).EvalEnv()
//   define <name> <value>  MPathString::AddInternalEnv
//   log <text>             LogError: a line in errors.log of the log folder
//   write <path> <text>    writes a file (as a test step between operations)
#include "IO/MPathString.h"
#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>

using namespace Core;

namespace {

std::string Escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string Run(const std::function<std::string()>& operation) {
    try {
        const std::string value = operation();
        return value.empty() ? "ok" : "ok " + Escaped(value);
    } catch (const Exception& e) {
        return "error " + Escaped(e.Message());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string result = argv[1];
    const int errors = ::open((result + ".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (errors < 0 || ::dup2(errors, STDERR_FILENO) < 0) return 2;

    const std::map<std::string, int> arity = {{"open", 0},   {"get", 1},    {"set", 2},    {"exists", 1}, {"close", 0},
                                              {"expand", 1}, {"define", 2}, {"log", 1},    {"write", 2}};
    std::string lines;
    for (int i = 2; i < argc;) {
        const std::string operation = argv[i];
        const auto found = arity.find(operation);
        if (found == arity.end() || i + found->second >= argc) return 2;
        const char* a = found->second > 0 ? argv[i + 1] : "";
        const char* b = found->second > 1 ? argv[i + 2] : "";
        i += 1 + found->second;
        std::string line;
        if (operation == "open")
            line = Run([] { return GetObjectRegistry().IsValid() ? "" : "no registry"; });
        else if (operation == "get")
            line = Run([&] { return std::string(GetObjectRegistry()->GetString(a).view()); });
        else if (operation == "set")
            line = Run([&] { return GetObjectRegistry()->SetString(a, b), std::string(); });
        else if (operation == "exists")
            line = Run([&] { return std::string(GetObjectRegistry()->Exists(a) ? "1" : "0"); });
        else if (operation == "close")
            line = Run([] { return CloseObjectRegistry(), std::string(); });
        else if (operation == "expand")
            line = Run([&] { return std::string(MPathString(a).EvalEnv().view()); });
        else if (operation == "define")
            line = Run([&] { return MPathString::AddInternalEnv(a, b), std::string(); });
        else if (operation == "log")
            line = Run([&] { return LogError(12000012, a), std::string(); });
        else
            line = Run([&] { return std::ofstream(a, std::ios::binary) << b, std::string(); });
        lines += line + "\n";
    }
    const std::string temporary = result + ".part";
    {
        std::ofstream out(temporary, std::ios::binary);
        out << lines;
    }
    return std::rename(temporary.c_str(), result.c_str()) == 0 ? 0 : 2;
}
