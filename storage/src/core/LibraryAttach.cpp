// The lines that tell when the handler library is loaded and unloaded.
#include "LibraryEnd.h"
#include "StorageLog.h"

#include <atomic>

namespace {

constexpr char kFnAttach[] = "30144871";
constexpr char kFnDetach[] = "30144872";

// Once: at the unload, or at the end of the service's process.
void LogDetach() {
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true)) StorageLog::Info(StorageLog::kLibraryUnit, __LINE__, kFnDetach, "DLL Detach");
}

__attribute__((constructor)) void LogAttach() {
    StorageLog::Info(StorageLog::kLibraryUnit, __LINE__, kFnAttach, "DLL Attach");
    StorageLibrary::AtProcessEnd(&LogDetach);
}

__attribute__((destructor)) void Unload() {
    StorageLibrary::Forget(&LogDetach);
    LogDetach();
}

}  // namespace
