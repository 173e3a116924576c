// Disc URLs: "cd://..." is served through the "remote" scheme by a disc host
// program that runs beside the system and holds the named lock
// "Cairnstow FS Host Process" while it runs.
#pragma once

#include "IO/MURLString.h"
#include "String/MString.h"

#include <string>

namespace Core {

// The named lock that a running disc host holds.
inline constexpr const char* kDiscHostLockName = "Cairnstow FS Host Process";

// True when url begins with "cd://" (case-sensitive).
bool IsDiscUrl(const MString& url);

// url with every "cd://" replaced by "remote://127.0.0.1:987/cdw://", normalised.
MURLString RewriteDiscUrl(const MString& url);

// The absolute path of the host program that the setting names: the setting
// (default "cwcd") joined to the program folder. The empty text when the name
// could leave the program folder: an absolute name, or one with a ".."
// component.
std::string DiscHostPath(const MString& setting);

// True while a disc host runs: some process holds the host's lock.
bool DiscHostRunning();

// Starts the host program that setting (the value of "config/remote") names,
// without arguments and without waiting for it, then sleeps 2000 ms. A start
// that fails, or a name that is refused (logged), is not reported; the pause
// happens all the same.
void StartDiscHost(const MString& setting);

}  // namespace Core
