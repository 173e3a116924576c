#include "BypassSecurityClass.h"

#include "Object/Exception.h"

#include <dlfcn.h>

namespace {

// The threads that hold the capabilities already; one flag per thread and
// instance is more than needed, as the process has one instance in use.
thread_local const BypassSecurityClass* appliedBy = nullptr;

}  // namespace

BypassSecurityClass& BypassSecurityClass::GetInstance() {
    // Never destroyed: threads of the drive probes may still ask at exit.
    static auto* instance = new BypassSecurityClass(std::string(Core::GetAppPath()) + "libprivhelper.so");
    return *instance;
}

BypassSecurityClass::BypassSecurityClass(std::string helperPath) : helperPath_(std::move(helperPath)) {}

bool BypassSecurityClass::Enable() {
    const std::lock_guard lock(attempt_);
    if (!mayTry_) return false;
    mayTry_ = false;
    // Loaded by absolute path only, and never unloaded: other threads may
    // call the export at any time afterwards.
    void* library = ::dlopen(helperPath_.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (library == nullptr) return false;
    entry_ = reinterpret_cast<AddBackupPrivilegeFunction>(::dlsym(library, "AddBackupPrivilege"));
    if (entry_ == nullptr) return false;
    const bool granted = entry_();
    if (granted) appliedBy = this;
    granted_.store(granted, std::memory_order_release);
    return granted;
}

bool BypassSecurityClass::ApplyToThisThread() {
    if (!IsGranted()) return false;
    if (appliedBy == this) return true;
    if (!entry_()) return false;
    appliedBy = this;
    return true;
}
