// Loads arbitrary bytes as a colour table and looks up every key it holds,
// below and beside a path, then lists the table.
#include "ColorTranslator.h"
#include "Object/Exception.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool setUp = [] {
        Core::SetLogDir("%off%");
        return true;
    }();
    (void)setUp;
    UiCommon::VCLColorTranslator colours;
    colours.Load(std::string_view(reinterpret_cast<const char*>(data), size));
    // The keys the table holds, from its own listing.
    const std::string listed = colours.ReferenceText();
    size_t start = 0;
    while (start < listed.size()) {
        const size_t end = listed.find("\r\n", start);
        const std::string line = listed.substr(start, end - start);
        start = end == std::string::npos ? listed.size() : end + 2;
        const std::string key = line.substr(0, line.find(" = "));
        colours.GetColor(Core::MString(key), 0x123456);
        colours.GetColor(Core::MString(key + "/Panel/FillColor"), 0);
    }
    colours.GetColor("Form/Panel/TabColor", 0);
    (void)colours.ReferenceText();
    return 0;
}
