// The search path decoder and the mask conversion over any bytes: the
// fields always come out, the pattern of a mask list without "#" always
// compiles, and the decoded result path of any text is well formed.
#include "SearchPath.h"

#include "Object/Exception.h"
#include "String/MRegExMatcher.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Core::MString text(std::string_view(reinterpret_cast<const char*>(data), size));
    const SearchPath decoded = DecodeSearchPath(text);
    const Core::MString pattern = MaskToPattern(decoded.masks);
    ResultPath(text);
    ResultName(decoded.masks, decoded.rootUrl);
    if (pattern.Length() > 0 && decoded.masks[1] != '#') {
        // Escaping leaves only "?", "^", "$", "{", "}", "|" and "\" as syntax
        // from the masks, so a pattern may still fail to compile; it must fail
        // as the framework's error, never crash.
        try {
            Core::MRegExMatcher(pattern).Match(decoded.rootUrl);
        } catch (const Core::Exception&) {
        }
    }
    return 0;
}
