// Whether an uninstall deletes the user data: "DeleteUserDataOnUninstall" in
// the machine's registry key that records the data folder, a 4-byte number
// (1 yes, 0 no). The clean-up question writes it, the uninstall reads it.
#pragma once

#include <optional>

namespace MainProgram {

inline constexpr char kUninstallPreference[] = "DeleteUserDataOnUninstall";

// Writes the answer, making the key when missing. A failure (no right to
// write the machine's key) is logged and goes no further.
void WriteUninstallPreference(bool deleteUserData);

// The answer recorded, or nothing when none is (a missing key or value, or
// one that cannot be read): nobody was asked yet, which the uninstall takes
// as yes unless it can ask at a terminal.
std::optional<bool> RecordedUninstallPreference();

}  // namespace MainProgram
