// The desktop session a job joins: the display and bus variables of a running
// desktop shell of the job's user, read from its /proc environment.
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

}  // namespace SessionEnvironment
