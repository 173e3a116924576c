#include "PluginLibrary.h"

#include "Object/CastMemo.h"
#include "Object/Exception.h"
#include "Object/IObject.h"
#include "Platform/System.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace Core {

namespace {

constexpr int kUnableToLoadCode = 37062268;
constexpr int kNoFactoryCode = 21845214;

// How many bytes the read test reads.
constexpr size_t kReadTestBytes = 1024;

// "<message><path>, <the loader's text for its last failure>", raised.
[[noreturn]] void RaiseLoaderFailure(int raiseCode, const char* message, const MString& path) {
    const char* loaderText = ::dlerror();
    std::string text = message;
    text += path.view();
    text += ", ";
    if (loaderText != nullptr) text += loaderText;
    Raise(raiseCode, text);
}

}  // namespace

void TryReadingPluginFile(const MString& path) {
    const auto traceFailure = [](int errorNumber) {
        LOG("File error: " + MString(std::string_view(Platform::SystemErrorText(errorNumber))) + "\r\n");
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        traceFailure(errno);
        return;
    }
    char buffer[kReadTestBytes];
    ssize_t n;
    do {
        n = ::read(fd, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    if (n < 0) traceFailure(errno);
    ::close(fd);
}

void* OpenPluginLibrary(const MString& path) {
    ::dlerror();
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) RaiseLoaderFailure(kUnableToLoadCode, "Unable to load ", path);
    // Its type descriptions may lie where those of a library closed before
    // lay: no object of its types exists yet, so forgetting now is in time.
    ForgetCasts();
    return library;
}

CreatePluginFunction FindPluginFactory(void* library, const MString& path) {
    ::dlerror();
    void* symbol = ::dlsym(library, "CreatePluginFunc");
    if (symbol == nullptr) RaiseLoaderFailure(kNoFactoryCode, "Unable to find CreatePluginFunc in ", path);
    return reinterpret_cast<CreatePluginFunction>(symbol);
}

void ClosePluginLibrary(void* library) noexcept {
    if (library != nullptr) ::dlclose(library);
}

}  // namespace Core
