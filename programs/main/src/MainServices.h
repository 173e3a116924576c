// What the main routine and the installer's steps share: the settings they
// read, the log folder, a message for the person who started the program,
// and the immediate end of the process.
#pragma once

#include "Program/Product.h"
#include "String/MString.h"

#include <string>

namespace MainProgram {

// The program's title, on its windows and message boxes.
inline constexpr const char* kTitle = Core::Product::kName;
// The lock a running job holds (the job runner takes it).
inline constexpr char kJobLock[] = "Global\\Cairnstow Job Process";

// Ends the process at once with status: what is written so far is flushed,
// nothing is unloaded or destroyed.
[[noreturn]] void EndProcess(int status);

// The setting "config/<key>" with its path variables expanded; a key the
// data folder's cairnstow.ini lacks takes the program folder's value (see
// ShippedSetting), which is then set. Raises when the settings cannot be read.
std::string ExpandedSetting(const char* key);

// The value of key in the program folder's cairnstow.ini, unexpanded; empty
// when it has none or cannot be read.
Core::MString ShippedSetting(const char* key);

// The log folder ending in "/"; empty when it is not set or cannot be read
// (so that nothing at the root is taken for a log).
std::string LogFolder();

// A message for the person who started the program: always on standard
// error, and in a box when there is a screen to show it on.
void ShowMessage(const char* text);

}  // namespace MainProgram
