// cwplatform_helper: a small program that the platform tests start in a
// process of its own. Each command writes what it saw to a result file (the
// launcher passes no other descriptor than 0, 1 and 2).
//
//   argv <result>                 every argument, argv[0] included, each ended by a zero byte
//   fds <result>                  the numbers of the open descriptors, blank-separated
//   where <result>                the current folder, a zero byte, $CW_LAUNCH_MARK
//   identity <result>             lines "uid=", "gid=", "groups=" (blank-separated),
//                                 "leader=" (1 when it leads its session), then
//                                 the environment, one variable a line
//   say <text>                    writes text and a line feed to standard output,
//                                 then the same to standard error
//   exit <code>                   ends with that exit code
//   sleep <ms>                    sleeps, then ends with 0
//   hold-lock <name> <result>     takes the named lock, writes "held" or "busy", then
//                                 sleeps (at most 60 s) until it is killed
//   registry-writes <m|u> <key> <prefix> <count>
//                                 sets the dword values <prefix>0 ... one store write each
//   registry-denied <key>         as another user than root when run by root, tries one
//                                 machine write; exit 0 when it was refused as denied,
//                                 1 when it was made, 2 on any other failure
#include "Object/Exception.h"
#include "Platform/NamedLock.h"
#include "Platform/RegistryStore.h"
#include "Platform/System.h"

#include <dirent.h>
#include <grp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace Core;
using namespace Core::Platform;

namespace {

// Written under a temporary name and renamed, so that a reader never sees a
// half-written result.
void WriteResult(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary);
        out << text;
    }
    std::rename(temporary.c_str(), path.c_str());
}

std::string OpenDescriptors() {
    std::vector<int> fds;
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr) return "?";
    const int own = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.') continue;
        const int fd = std::atoi(entry->d_name);
        if (fd != own) fds.push_back(fd);
    }
    ::closedir(folder);
    std::string text;
    for (const int fd : fds) text.append(text.empty() ? "" : " ").append(std::to_string(fd));
    return text;
}

RegistryHive HiveOf(const char* letter) {
    return std::strcmp(letter, "m") == 0 ? RegistryHive::LocalMachine : RegistryHive::CurrentUser;
}

int RegistryDenied(const char* key) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 2;
    try {
        RegistryStore(RegistryHive::LocalMachine).SetValue(key, "denied", RegistryValue::FromDword(1));
        return 1;
    } catch (const Exception& e) {
        return e.Message().find(SystemErrorText(EACCES)) != std::string::npos ? 0 : 2;
    }
}

}  // namespace

extern char** environ;

std::string Identity() {
    std::string text = "uid=" + std::to_string(::getuid()) + "\ngid=" + std::to_string(::getgid()) + "\ngroups=";
    std::vector<gid_t> groups(static_cast<size_t>(::getgroups(0, nullptr)));
    groups.resize(static_cast<size_t>(::getgroups(static_cast<int>(groups.size()), groups.data())));
    for (size_t i = 0; i < groups.size(); ++i) text.append(i ? " " : "").append(std::to_string(groups[i]));
    text += "\nleader=" + std::string(::getsid(0) == ::getpid() ? "1" : "0") + "\n";
    for (char** variable = environ; *variable != nullptr; ++variable) text += std::string(*variable) + "\n";
    return text;
}

int main(int argc, char** argv) {
    if (argc < 2) return 100;
    const std::string command = argv[1];
    try {
        if (command == "argv" && argc >= 3) {
            std::string text;
            for (int i = 0; i < argc; ++i) text += std::string(argv[i]) + '\0';
            WriteResult(argv[2], text);
            return 0;
        }
        if (command == "fds" && argc == 3) {
            WriteResult(argv[2], OpenDescriptors());
            return 0;
        }
        if (command == "where" && argc == 3) {
            char folder[4096] = "";
            const char* mark = std::getenv("CW_LAUNCH_MARK");
            WriteResult(argv[2], std::string(::getcwd(folder, sizeof folder) ? folder : "?") + '\0' + (mark ? mark : ""));
            return 0;
        }
        if (command == "identity" && argc == 3) {
            WriteResult(argv[2], Identity());
            return 0;
        }
        if (command == "say" && argc == 3) {
            std::printf("%s\n", argv[2]);
            std::fflush(stdout);
            std::fprintf(stderr, "%s\n", argv[2]);
            return 0;
        }
        if (command == "exit" && argc == 3) return std::atoi(argv[2]);
        if (command == "sleep" && argc == 3) {
            SleepMs(static_cast<uint32_t>(std::atoi(argv[2])));
            return 0;
        }
        if (command == "hold-lock" && argc == 4) {
            NamedLock lock(argv[2]);
            WriteResult(argv[3], lock.TryAcquire() ? "held" : "busy");
            SleepMs(60000);
            return 0;
        }
        if (command == "registry-writes" && argc == 6) {
            RegistryStore store(HiveOf(argv[2]));
            const int count = std::atoi(argv[5]);
            for (int i = 0; i < count; ++i)
                store.SetValue(argv[3], argv[4] + std::to_string(i), RegistryValue::FromDword(static_cast<uint32_t>(i)));
            return 0;
        }
        if (command == "registry-denied" && argc == 3) return RegistryDenied(argv[2]);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        return 101;
    }
    return 100;
}
