// Feeds arbitrary bytes to the readers of the target metadata and to the
// building of restore target paths. The first byte picks the target: the
// "info.ini" reader; the "loc_map.ini" reader with a restore to the original
// location, asked for an entry; or the single-folder and alternate-location
// strategies asked for an entry. The rest is cut at line feeds into the
// source folder, the entry name and the map's text. Whatever the input, no
// path that a strategy answers may leave its restore folder (a ".."
// component), and an original location must be one the map admits.
#include "IsolatedRegistry.h"
#include "MRestoreToAlternate.h"
#include "MRestoreToOriginal.h"
#include "MRestoreToSingle.h"
#include "TargetMetadata.h"

#include "Object/Exception.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kRestoreFolder = "/restore";

// The next piece of text up to a line feed; the rest stays in text.
std::string_view Cut(std::string_view& text) {
    const size_t end = text.find('\n');
    const std::string_view piece = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return piece;
}

bool HasDotDot(std::string_view path) {
    for (size_t start = 0; start <= path.size();) {
        const size_t end = std::min(path.find('/', start), path.size());
        if (path.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

// The answer of strategy, or none when it refused the entry.
bool Answer(IRestoreToStrategy& strategy, std::string_view source, std::string_view name, std::string& path) {
    try {
        path = strategy.GetTargetPath(Core::MPathString(Core::MString(kRestoreFolder)),
                                      Core::MPathString(Core::MString(source)), Core::MString(name))
                   .view();
        return true;
    } catch (const Core::Exception&) {
        return false;
    }
}

void BuildBelowTheRestoreFolder(std::string_view text) {
    const std::string_view source = Cut(text);
    const std::string_view name = Cut(text);
    MRestoreToSingle single;
    MRestoreToAlternate alternate;
    for (IRestoreToStrategy* strategy : {static_cast<IRestoreToStrategy*>(&single), static_cast<IRestoreToStrategy*>(&alternate)}) {
        std::string path;
        if (!Answer(*strategy, source, name, path)) continue;
        if (!path.starts_with(std::string(kRestoreFolder) + "/") || HasDotDot(path)) std::abort();
    }
}

void BuildOriginal(std::string_view text) {
    const std::string_view root = Cut(text);
    const std::string_view source = Cut(text);
    const std::string_view name = Cut(text);
    const LocationMap map = ParseLocationMap(text, Core::MPathString(Core::MString(root)));
    MRestoreToOriginal original(&map);
    std::string path;
    if (!Answer(original, source, name, path)) return;
    if (!path.starts_with('/') || HasDotDot(path) || !map.Admits(path)) std::abort();
}

}  // namespace

// The error log of a folder of its own, never that of the machine.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CoreTest::IsolateProcessRegistryInTemp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        switch (data[0] % 3) {
            case 0: (void)ParseSplitInfo(text); break;
            case 1: BuildOriginal(text); break;
            default: BuildBelowTheRestoreFolder(text); break;
        }
    } catch (const Core::Exception&) {
    }
    return 0;
}
