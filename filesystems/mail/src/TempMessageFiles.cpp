/*
 * Hands out new temporary files, each created under a name that did not exist before. The first
 * request makes the folder and registers its removal at exit; later requests reuse it. An atomic
 * counter numbers the names across threads, and exclusive creation decides whether a name is free.
 */
#include "TempMessageFiles.h"

#include "Object/Exception.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace Mail {

namespace {

constexpr int kTempFolderCode = 63208817;
constexpr int kTempFileCode = 63208818;
constexpr char kPrefix[] = "olx81c728e7";

std::atomic<uint32_t> counter{8723};

}  // namespace

const std::string& TempMessageFolder() {
    static const std::string folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/cwmail-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)  // mkdtemp makes it 0700
            Core::RaiseWithSystemText(kTempFolderCode, "Unable to make the temporary mail folder " + pattern, errno);
        // The exit handler captures nothing, so it needs a static. This one is complete before
        // atexit is called and therefore outlives the handler; the outer folder string is
        // completed later and is destroyed before the handler runs.
        static const std::string removed = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removed, ignored);
        });
        return pattern;
    }();
    return folder;
}

std::string NewTempName() {
    const std::string& folder = TempMessageFolder();
    for (;;) {
        const std::string name = folder + "/" + kPrefix + std::to_string(++counter) + ".tmp";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        // A name left by an earlier stream of this process is passed over.
        if (errno != EEXIST) Core::RaiseWithSystemText(kTempFileCode, "Unable to create " + name, errno);
    }
}

}  // namespace Mail
