/*
 * Builds a trace line, masking by the letters "ssword", which "Password" and "password" share.
 */
#include "SettingTrace.h"

Core::MString SettingTraceLine(const Core::MString& name, const Core::MString& value) {
    const bool secret = name.Pos("ssword") > 0;
    return Core::MString("set ") + name + " to " + (secret ? Core::MString("***") : value);
}
