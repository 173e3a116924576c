#include "MainServices.h"

#include "IO/MPathString.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"

#include <QGuiApplication>
#include <QMessageBox>

#include <unistd.h>

#include <cstdio>

namespace MainProgram {

void EndProcess(int status) {
    std::fflush(nullptr);
    ::_exit(status);
}

std::string ExpandedSetting(const char* key) {
    const Core::MString value =
        Core::GetObjectRegistry()->GetString(Core::MString(Core::ConfigKeys::kConfigPrefix) + Core::MString(key));
    return std::string(Core::MPathString(value).EvalEnv().view());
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
    const QString platform = QGuiApplication::platformName();
    if (platform != "offscreen" && platform != "minimal") QMessageBox::information(nullptr, kTitle, text);
}

}  // namespace MainProgram
