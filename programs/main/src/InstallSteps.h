// The install: the scheduler service set up and started, the tray program
// started, the default jobs and action templates put into the user's
// folders, each step recorded in "install.log" as it begins.
#pragma once

#include <string>

namespace MainProgram {

// The texts of "install.log", each written and flushed to the disk when its
// step begins, so that the file shows how far an interrupted install came.
inline constexpr const char* kInstallLogTexts[] = {
    "Setting file associations... ", "ok\nInstalling scheduler... ", "ok\nStarting scheduler... ",
    "ok\nStarting cwtray... ", "ok\nInstall Completed."};

// "--install" or "--installcurrentuser" (given as switchText, and handed on
// to the tray program): runs the steps and ends the process with 0.
[[noreturn]] void RunInstall(const std::string& switchText);

}  // namespace MainProgram
