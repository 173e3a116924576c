// What every program of the suite answers alike on its command line, before
// it looks at anything else:
//
//     int main(int argc, char** argv) {
//         if (const auto status = Core::Program::AnswerStandardSwitch(argc, argv, kUsage)) return *status;
//         if (!Core::Program::HasScreen("cwtray")) return 1;
//         ...
//
// "--help" (or "-h") prints the program's usage on standard output and
// "--version" the product's version line (Product.h); both then end the
// program with 0.
#pragma once

#include <optional>
#include <string_view>

namespace Core::Program {

// When the first argument is "--help", "-h" or "--version": prints what it
// asks for and answers 0, the program's exit status. Otherwise nothing.
std::optional<int> AnswerStandardSwitch(int argc, char** argv, std::string_view usage);

// Whether a program that shows windows has somewhere to show them: a display
// (DISPLAY or WAYLAND_DISPLAY) or a platform chosen by QT_QPA_PLATFORM.
// Without one it says so in one line on standard error ("<program> needs a
// display: ...") and answers false. Call before Qt's application is made,
// which would abort without one.
bool HasScreen(std::string_view program);

// Whether the process has a display or a chosen platform, saying nothing.
bool ScreenIsSet();

}  // namespace Core::Program
