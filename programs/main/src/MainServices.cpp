/*
 * Reads settings through the object registry, with the settings file beside the program as
 * fallback, and gives the start-up and uninstall steps their messages and their exit.
 * ExpandedSetting lets a registry failure through to its caller, while ShippedSetting and
 * LogFolder turn theirs into an empty value.
 */
#include "MainServices.h"

#include "IO/MPathString.h"
#include "Object/Exception.h"
#include "ObjectRegistry/DataFolder.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"
#include "ObjectRegistry/SettingsFile.h"
#include "Platform/System.h"

#include <QGuiApplication>
#include <QMessageBox>

#include <unistd.h>

#include <cstdio>
#include <string_view>
#include <vector>

namespace MainProgram {

void EndProcess(int status) {
    // _exit flushes no stdio buffers and runs no exit handlers, so open output streams are flushed
    // here first.
    std::fflush(nullptr);
    ::_exit(status);
}

std::string ExpandedSetting(const char* key) {
    const Core::MString name = Core::MString(Core::ConfigKeys::kConfigPrefix) + Core::MString(key);
    Core::MString value = Core::GetObjectRegistry()->GetString(name);
    if (value.Length() == 0) {
        // A data folder's file that lacks the key (an older one, one edited by
        // hand) takes the value of the program folder's file, which the
        // first start copied there; the registry keeps it from now on.
        const Core::MString fallback = ShippedSetting(key);
        // An empty shipped value is not stored, and the caller then gets an empty text.
        if (fallback.Length() > 0) {
            Core::GetObjectRegistry()->SetString(name, fallback);
            value = fallback;
            // The registry keeps the value with its path variables, but SetLogDir is given the
            // expanded path.
            if (std::string_view(key) == Core::ConfigKeys::kLogDir)
                Core::SetLogDir(Core::MPathString(value).EvalEnv().c_str());
        }
    }
    return std::string(Core::MPathString(value).EvalEnv().view());
}

Core::MString ShippedSetting(const char* key) {
    try {
        const std::string path = Core::Platform::ExecutableFolder() + Core::kSettingsFileName;
        const std::vector<Core::SettingsLine> lines =
            Core::SettingsFile(Core::MPathString(path.c_str()), Core::MPathString("")).Read();
        const int found = Core::FindSetting(lines, Core::MString(key));
        return found >= 0 ? lines[static_cast<size_t>(found)].value : Core::MString("");
    } catch (...) {
        return Core::MString("");
    }
}

std::string LogFolder() {
    try {
        std::string folder = ExpandedSetting(Core::ConfigKeys::kLogDir);
        if (!folder.empty()) folder += '/';
        return folder;
    } catch (...) {
        return {};
    }
}

void ShowMessage(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
    // These two Qt platforms draw nothing on a screen, so a modal box there would wait for a click
    // that nobody can make.
    const QString platform = QGuiApplication::platformName();
    if (platform != "offscreen" && platform != "minimal") QMessageBox::information(nullptr, kTitle, text);
}

}  // namespace MainProgram
