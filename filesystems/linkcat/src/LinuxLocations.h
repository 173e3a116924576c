// The values a catalogue reads from the registry, answered from Linux where
// the registry store holds none: the login name, the host name, the user's
// folders (XDG user folders and base folders) and the folders of programs.
// Every answer is taken from the environment and the system at the call.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace LinuxLocations {

// The login name of the effective user; its number when it has no name.
std::string LoginName();
// $HOME, else the effective user's home folder from the user database.
std::string HomeFolder();
std::string HostName();

// The user folder that a "Shell Folders" value name of the registry stands
// for ("Personal" is the XDG documents folder, "AppData" $XDG_CONFIG_HOME);
// nothing for a name without a Linux counterpart.
std::optional<std::string> ShellFolder(std::string_view valueName);

// The folder of the program found in $PATH under that file name; nothing for
// a name holding "/" or found nowhere.
std::optional<std::string> ProgramFolder(std::string_view program);

// The Linux answer for value valueName of key (below the root named root,
// levels joined by "\", compared ignoring ASCII case) where the system has
// one: the Explorer "Logon User Name" and "Shell Folders" of the login user
// under HKEY_USERS, "ActiveComputerName" and the "App Paths" "Path" of a
// program under HKEY_LOCAL_MACHINE.
std::optional<std::string> RegistryAnswer(std::string_view root, std::string_view key, std::string_view valueName);

}  // namespace LinuxLocations
