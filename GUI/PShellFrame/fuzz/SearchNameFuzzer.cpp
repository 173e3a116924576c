// Any pattern and location through the name of a search node: a pair the
// search accepts comes back as typed (the location's "\" as "/"), and its
// name holds each marker once, in order; any text at all reads back without
// failing. The input is the pattern, a NUL byte and the location.
#include "sidebar/SearchName.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

int Count(std::string_view text, std::string_view part) {
    int found = 0;
    for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++found;
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    ReadSearchNodeName(Core::MString(std::string_view(input)));
    const size_t split = input.find('\0');
    const std::string pattern = input.substr(0, split);
    const std::string location = split == std::string::npos ? std::string() : input.substr(split + 1);
    if (!SearchNameCarries(Core::MString(std::string_view(pattern)), Core::MString(std::string_view(location))))
        return 0;
    const Core::MString name =
        SearchNodeName(Core::MString(std::string_view(pattern)), Core::MString(std::string_view(location)));
    const SearchTerms read = ReadSearchNodeName(name);
    std::string expected = location;
    for (char& c : expected)
        if (c == '\\') c = '/';
    if (read.pattern.view() != pattern || read.location.view() != expected) std::abort();
    const std::string_view text = name.view();
    if (Count(text, ";0se;") != 1 || Count(text, ";e28;") != 1 || Count(text, ";a15;") != 1) std::abort();
    if (!(text.find(";0se;") < text.find(";e28;") && text.find(";e28;") < text.find(";a15;"))) std::abort();
    return 0;
}
