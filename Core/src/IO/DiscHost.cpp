/*
 * Serves cd URLs through a separate host program. A caller tests the URL, rewrites it, and starts
 * the host if its named lock is not held; the host's path is confined to the program folder before
 * anything is launched.
 */
#include "DiscHost.h"

#include "IO/MPathString.h"
#include "Object/Exception.h"
#include "Platform/NamedLock.h"
#include "Platform/ProcessLauncher.h"
#include "Platform/System.h"

#include <cerrno>

namespace Core {

namespace {

constexpr int kRefusedHostCode = 30581467;
constexpr uint32_t kHostStartPauseMs = 2000;

// Whether a component of path (separated by "/" or "\") is exactly "..".
bool HasParentComponent(std::string_view path) {
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = path.find_first_of("/\\", start);
        const size_t stop = end == std::string_view::npos ? path.size() : end;
        // Compares whole components: a/../b is caught at its second component, while a name such
        // as ..x passes.
        if (path.substr(start, stop - start) == "..") return true;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return false;
}

}  // namespace

bool IsDiscUrl(const MString& url) { return url.Pos("cd://") == 1; }

MURLString RewriteDiscUrl(const MString& url) {
    return MURLString(url.Replace("cd://", "remote://127.0.0.1:987/cdw://"));
}

std::string DiscHostPath(const MString& setting) {
    const MString name = setting.Length() > 0 ? setting : MString("cwcd");
    const std::string_view text = name.view();
    // The default name above keeps text from being empty, which front() requires.
    if (text.front() == '/' || text.front() == '\\' || HasParentComponent(text)) return {};
    return std::string((MPathString(GetAppPath()) + MPathString(name)).view());
}

bool DiscHostRunning() { return Platform::NamedLock::IsHeld(kDiscHostLockName); }

void StartDiscHost(const MString& setting) {
    const std::string path = DiscHostPath(setting);
    if (path.empty())
        LogError(kRefusedHostCode, ("Host program outside the program folder: " + setting).view());
    else
        Platform::StartDetached({path});
    // The launch does not wait for the host, so this pause gives it time to come up before the
    // caller goes on.
    Platform::SleepMs(kHostStartPauseMs);
}

}  // namespace Core
