// The job runner plug-in: one factory, "FileProcessor", whose objects are
// the engine's form.
#include "Plugin/MPlugin.h"
#include "TFileProcessor.h"

extern "C" void CreatePluginFunc(Core::IPlugin** plugin) {
    *plugin = new Core::MPlugin<Forms::TForm, TFileProcessor, 41327715>("FileProcessor");
}
