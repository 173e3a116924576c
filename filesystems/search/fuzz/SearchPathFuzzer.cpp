// The search path decoder, the mask conversion and the result names over any
// bytes: every field comes out, a mask list that is no raw expression always
// becomes one enclosed alternative list, and nothing reads outside its text.
#include "SearchPath.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Core::MString text(std::string_view(reinterpret_cast<const char*>(data), size));
    const SearchPath decoded = DecodeSearchPath(text);
    const Core::MString pattern = MaskToPattern(decoded.masks);
    if (decoded.masks.Length() > 0 && decoded.masks[1] != '#' &&
        (pattern[1] != '(' || pattern[pattern.Length()] != ')'))
        std::abort();
    ResultPath(text);
    ResultPath(ResultName(decoded.masks, decoded.rootUrl));
    return 0;
}
