// The help file's tag scanner over any bytes: it either builds a tree or
// raises the help file's error, and never reads outside the text.
#include "HelpTree.h"

#include "Object/Exception.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HelpNode top;
    try {
        ReadHelpText(std::string_view(reinterpret_cast<const char*>(data), size), top);
    } catch (const Core::Exception&) {
    }
    return 0;
}
