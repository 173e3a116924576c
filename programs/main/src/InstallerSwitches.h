// The installer's switches: "--install" and "--installcurrentuser" once the
// product is in place, "--askclean" to ask whether the user data shall go
// with an uninstall, "--uninstall" to take the product off the machine.
#pragma once

#include "StartMode.h"

#include <string>

namespace MainProgram {

bool IsInstallerSwitch(StartMode mode);

// Runs the steps of the switch that mode stands for (firstArgument is the
// switch as given) and ends the process: 0 when the steps ran, 1 when a
// running job refused "--askclean" or "--uninstall". A failure none of the
// steps catches raises, for the main routine's start-up handling.
[[noreturn]] void RunInstallerSwitch(StartMode mode, const std::string& firstArgument);

}  // namespace MainProgram
