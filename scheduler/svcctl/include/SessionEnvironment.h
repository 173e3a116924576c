// The desktop session a job joins: the display and bus variables of a running
// desktop shell of the job's user, read from its /proc environment, and
// without one his own runtime folder.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace SessionEnvironment {

// The shells looked for when the settings name none.
inline constexpr char kDefaultDesktopShells[] =
    "gnome-shell,plasmashell,xfce4-session,cinnamon-session,mate-session,lxsession";

// The session's variables (DISPLAY, WAYLAND_DISPLAY, XDG_RUNTIME_DIR,
// DBUS_SESSION_BUS_ADDRESS) in an environment block, "NAME=value" entries
// each ended by a zero byte as /proc/<pid>/environ holds them (the last one
// may lack it): the first entry of each name, in block order.
std::vector<std::string> SessionVariables(std::string_view block);

// The program names of a "scheduler/desktop_shells" value: separated by
// commas, blanks around them dropped, empty names skipped.
std::vector<std::string> DesktopShellNames(std::string_view setting);

// The value of "scheduler/desktop_shells" in the data folder's settings file
// (the machine registry's "ApplicationData"), or the default list when the
// file or the line is missing.
std::string DesktopShellsSetting();

// The session variables of the first running process of uid whose program
// name is one of shells; nothing when none runs or its environment cannot be
// read.
std::vector<std::string> DesktopSessionOf(uid_t uid, const std::vector<std::string>& shells);

// Where the system keeps every user's runtime folder, "/run/user/<uid>":
// made at his first login, of any kind, and removed after his last logout.
inline constexpr char kRuntimeFolders[] = "/run/user";

// The user's own runtime folder below base, "<base>/<uid>", when it is a
// folder (not a link) that uid owns and nobody else may enter; empty text
// otherwise (nothing is made).
std::string OwnRuntimeFolder(uid_t uid, const std::string& base = kRuntimeFolders);

// The session variables a job of uid gets: those of his desktop session
// (DesktopSessionOf with shells); where they hold no XDG_RUNTIME_DIR (no
// desktop shell of his runs, as for a user logged on at a text console or
// over ssh), "XDG_RUNTIME_DIR=" his own runtime folder when he has one.
// Without either the job gets none, as a program started outside every
// session of his does.
std::vector<std::string> JobSession(uid_t uid, const std::vector<std::string>& shells);

}  // namespace SessionEnvironment
