/*
 * Builds the command lines that start the main program and the scheduler's program, starts them
 * from a given working folder, and decides from the effective uid and group memberships who may
 * switch the scheduler.
 */
#include "TrayCommands.h"

#include "Platform/ProcessLauncher.h"

#include <grp.h>
#include <unistd.h>

#include <vector>

namespace Tray {

std::string MainProgramCommand(const std::string& programFolder, bool following) {
    std::string line = "\"" + programFolder + "cwmain\"";
    if (following) line += " --status";
    return line;
}

std::string SchedulerCommand(const std::string& programFolder, const char* argument) {
    return "\"" + programFolder + kSchedulerProgram + "\" " + argument;
}

void StartIn(const std::string& folder, const std::string& commandLine) {
    // An empty folder keeps the current one; if the change fails, nothing is started.
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) return;
    Core::RunProgram(commandLine, false);
}

bool IsAdministrator(const std::string& adminGroup) {
    if (::geteuid() == 0) return true;
    if (adminGroup.empty()) return false;
    struct group entry {};
    struct group* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getgrnam_r(adminGroup.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return false;
    if (::getegid() == found->gr_gid) return true;
    // Size 0 only asks for the count, which then sizes the list. The effective group is compared
    // separately above because getgroups may leave it out.
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<size_t>(count > 0 ? count : 0));
    if (count > 0 && ::getgroups(count, groups.data()) < 0) return false;
    for (gid_t group : groups)
        if (group == found->gr_gid) return true;
    return false;
}

}  // namespace Tray
