// The least host of the job runner plug-in, as the main program's job mode
// is to it: a Qt application (offscreen without a display), the plug-in
// UI/PJobRunner.so loaded through the plug-in handler, one form made by its
// "FileProcessor" factory, the message loop, and the loop's result as the
// exit status. Arguments are the job runner's own ("daily.xml -c5 -r3").
#include "Form.h"
#include "IO/IFileSystemHandler.h"
#include "Object/Exception.h"
#include "Plugin/IPluginHandler.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    try {
        auto handler = Core::GetPluginHandler();
        handler->Load(Core::MString(Core::GetAppPath()) + Core::MString("UI/PJobRunner.so"));
        auto plugin = handler->GetPlugins()->Get(Core::MString("FileProcessor"));
        std::unique_ptr<Forms::TForm> form(static_cast<Forms::TForm*>(plugin->Create()));
        return application.exec();
    } catch (const Core::Exception& failure) {
        std::fprintf(stderr, "%s\n", failure.Message().c_str());
        return 255;
    }
}
