// Folders that the platform layer takes from the environment, and making
// folders (private to the platform layer).
#pragma once

#include <sys/types.h>

#include <string>

namespace Core::Platform {

// The value of an environment variable when it is an absolute path; empty when
// the variable is unset, empty or relative (such a value is to be ignored).
std::string AbsolutePathFromEnvironment(const char* variable);

// The user's home folder: $HOME when absolute, else the account's entry;
// empty when neither is known.
std::string HomeFolder();

// The login name of the effective user; empty when the account has no entry.
std::string LoginName();

// Makes path and every missing folder above it, each with exactly mode (the
// umask does not apply). Answers 0, or the errno of the step that failed
// (ENOTDIR when a level exists but is no folder).
int MakeFolders(const std::string& path, mode_t mode);

}  // namespace Core::Platform
