/*
 * Raises capabilities of the calling thread in two steps. Each step reads the thread's current
 * set, adds its own flags and writes the whole set back, so the second keeps what the first
 * gained.
 */
#include "PrivHelper.h"

#include "Object/Exception.h"
#include "Object/Trace.h"

#include <sys/capability.h>

#include <cerrno>
#include <initializer_list>
#include <vector>

namespace {

constexpr int kFailureCode = 18877709;

// Sets the capabilities in the calling thread's effective set; they must be
// permitted already. errno tells why it failed.
bool RaiseEffective(std::initializer_list<cap_value_t> capabilities) {
    cap_t state = ::cap_get_proc();
    if (state == nullptr) return false;
    const std::vector<cap_value_t> values(capabilities);
    // The kernel accepts or refuses the set as a whole: one capability that is not permitted
    // leaves all of this call's unraised.
    const bool raised = ::cap_set_flag(state, CAP_EFFECTIVE, static_cast<int>(values.size()), values.data(),
                                       CAP_SET) == 0 &&
                        ::cap_set_proc(state) == 0;
    // Kept across cap_free, which may change errno, because AddBackupPrivilege logs it.
    const int error = errno;
    ::cap_free(state);
    errno = error;
    return raised;
}

}  // namespace

bool AddBackupPrivilege() {
    errno = 0;
    const bool granted = RaiseEffective({CAP_DAC_READ_SEARCH}) &&
                         RaiseEffective({CAP_DAC_OVERRIDE, CAP_FOWNER, CAP_CHOWN});
    if (!granted) {
        Core::LogError(kFailureCode, "Failed to add backup privilege", errno);
        return false;
    }
    if (Core::SimErr(kFailureCode)) Core::LogException("18877709,Failed to add backup privilege (Simulated Error)");
    return true;
}
