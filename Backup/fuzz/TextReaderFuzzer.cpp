// Feeds arbitrary bytes to the readers of the engine's small text files and
// command texts. The first byte picks the target: a string list (loaded, its
// entries looked up and changed, written back and loaded again), a command
// text (cut into items, each with its placeholders filled in), or an action
// file read back as the engine reads it. Whatever the input, each must end
// with a result, never a crash, an overrun or a hang.
#include "IsolatedRegistry.h"
#include "JobCommand.h"
#include "JobStatusFiles.h"

#include "Object/Exception.h"
#include "String/StringList.h"
#include "TempFolder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Made on first use, removed at exit.
const std::string& ScratchFolder() {
    static const CoreTest::TempFolder folder;
    return folder.Path();
}

void ReadStringList(std::string_view text) {
    Core::StringList list = Core::StringList::FromText(text);
    for (const char* name : {"Action", "CurrentTask", "Progress", ""}) (void)list.Value(name);
    if (list.Count() > 0) {
        const std::string& first = list.Lines().front();
        const std::string name = first.substr(0, first.find('='));
        list.SetValue(name, "value");
        list.SetValue(name, "");
    }
    const Core::StringList again = Core::StringList::FromText(list.Text());
    if (again.Count() != list.Count()) std::abort();  // written lines must load back as they were
}

void ReadCommandText(std::string_view text) {
    for (const std::string& item : Core::SplitCommaText(text))
        (void)FillPlaceholders(Core::MString(std::string_view(item)), "/jobs/daily", "/t/b.cwa", "Completed");
}

void ReadActionFile(std::string_view text) {
    const std::string job = ScratchFolder() + "/job.xml";
    if (FILE* file = std::fopen((ScratchFolder() + "/job.action").c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    UserInteraction interaction{Core::MString(job.c_str())};
    (void)interaction.ReadAction(false, true);
}

}  // namespace

// The settings, the data folder and its error log, and the action file of
// a folder of their own, never those of the machine.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CoreTest::IsolateProcessRegistryInTemp();
    ScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        switch (data[0] % 3) {
            case 0: ReadStringList(text); break;
            case 1: ReadCommandText(text); break;
            default: ReadActionFile(text); break;
        }
    } catch (const Core::Exception&) {
    }
    return 0;
}
