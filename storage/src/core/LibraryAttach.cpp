// The lines that tell when the handler library is loaded and unloaded.
#include "StorageLog.h"

namespace {

constexpr char kFnAttach[] = "30144871";

__attribute__((constructor)) void LogAttach() { StorageLog::Info(StorageLog::kLibraryUnit, __LINE__, kFnAttach, "DLL Attach"); }

__attribute__((destructor)) void LogDetach() { StorageLog::Info(StorageLog::kLibraryUnit, __LINE__, kFnAttach, "DLL Detach"); }

}  // namespace
