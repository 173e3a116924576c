/*
 * Splits the process's command line, read from /proc/self/cmdline on the first call, into a list
 * that later calls share by reference.
 */
#include "Platform/ProcessArguments.h"

#include <fstream>
#include <iterator>

namespace Core::Platform {

const std::vector<std::string>& ProcessArguments() {
    static const std::vector<std::string> arguments = [] {
        std::vector<std::string> result;
        std::ifstream file("/proc/self/cmdline", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // Each argument ends with a NUL byte.
        size_t start = 0;
        for (size_t at = 0; at < text.size(); ++at) {
            if (text[at] != '\0') continue;
            // Empty arguments are kept: "a\0\0b\0" gives "a", "" and "b".
            result.push_back(text.substr(start, at - start));
            start = at + 1;
        }
        if (start < text.size()) result.push_back(text.substr(start));
        return result;
    }();
    return arguments;
}

}  // namespace Core::Platform
