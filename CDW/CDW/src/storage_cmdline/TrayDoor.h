// Moving the tray door of an optical drive.
#pragma once

#include <string>

// The device of a drive text: "/dev/" and the text before its first ":"
// ("sr0:" is /dev/sr0); "/dev/cdrom" for an empty text; empty for a text that
// cannot name a device (one holding "/", or "." or "..").
std::string TrayDoorDevice(const std::string& drive);

// Opens (open true) or closes the door of the drive's device. Only an optical
// drive is moved: a drive without such a device (an image drive) and any
// failure leave everything as it is, and nothing is reported.
void MoveTrayDoor(bool open, const std::string& drive);
