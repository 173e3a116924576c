/*
 * Sends each installer start mode to its steps; a mode that is neither Install nor AskClean runs
 * the uninstall, so IsInstallerSwitch must be asked first.
 */
#include "InstallerSwitches.h"

#include "InstallSteps.h"
#include "UninstallSteps.h"

namespace MainProgram {

bool IsInstallerSwitch(StartMode mode) {
    return mode == StartMode::Install || mode == StartMode::AskClean || mode == StartMode::Uninstall;
}

void RunInstallerSwitch(StartMode mode, const std::string& firstArgument) {
    if (mode == StartMode::Install) RunInstall(firstArgument);
    if (mode == StartMode::AskClean) RunAskClean();
    RunUninstall();
}

}  // namespace MainProgram
