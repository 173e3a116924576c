// A stand-in for the job engine's plug-in "FileProcessor": its form counts
// how often it was made in the registry string "test/engine_forms".
#include "Form.h"

#include "ObjectRegistry/IObjectRegistry.h"
#include "Plugin/MPlugin.h"

#include <string>

namespace {

class TestEngineForm : public Forms::TForm {
public:
    TestEngineForm() {
        auto registry = Core::GetObjectRegistry();
        const std::string made(registry->GetString("test/engine_forms").view());
        registry->SetString("test/engine_forms", Core::MString(std::to_string(made.empty() ? 1 : std::stoi(made) + 1)));
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void CreatePluginFunc(Core::IPlugin** plugin) {
    *plugin = new Core::MPlugin<Forms::TForm, TestEngineForm, 91700005>("FileProcessor");
}
