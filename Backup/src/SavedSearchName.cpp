/*
 * Decodes a saved search's path, in which marks separate the search words, the searched folder,
 * the item and its location. The marks must appear in that order, or the result is empty. The same
 * parts then build either the item's original path or a readable name.
 */
#include "SavedSearchName.h"

#include "IO/MPathString.h"

#include <string>
#include <string_view>

namespace {

constexpr std::string_view kWords = ";0se;";
constexpr std::string_view kFolder = ";e28;";
constexpr std::string_view kItem = ";a15;";
constexpr std::string_view kLocation = ";3f;";

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string result;
    size_t start = 0;
    // Resumes behind each match, so inserted text is not searched again. An empty "from" would
    // never advance.
    for (size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, start)) {
        result.append(text.substr(start, at - start)).append(to);
        start = at + from.size();
    }
    return result.append(text.substr(start));
}

}  // namespace

std::optional<Core::MString> DecodeSavedSearchName(const Core::MString& path, bool toOriginal) {
    const std::string_view text = path.view();
    const size_t words = text.find(kWords);
    if (words == std::string_view::npos) return std::nullopt;
    const size_t folder = text.find(kFolder, words + kWords.size());
    if (folder == std::string_view::npos) return std::nullopt;
    const size_t item = text.find(kItem, folder + kFolder.size());
    if (item == std::string_view::npos) return std::nullopt;
    const size_t location = text.find(kLocation, item + kItem.size());
    if (location == std::string_view::npos) return std::nullopt;

    const auto between = [&](size_t from, size_t fromLength, size_t to) {
        return std::string(text.substr(from + fromLength, to - from - fromLength));
    };
    std::string name = between(item, kItem.size(), location);
    const std::string_view encoded = text.substr(location + kLocation.size());
    // Only what follows the first slash is kept, as a path below the item; the encoded location
    // itself is dropped.
    if (const size_t slash = encoded.find('/'); slash != std::string_view::npos)
        name.append("/").append(encoded.substr(slash + 1));
    std::string searched = between(folder, kFolder.size(), item);

    // "F/;0se;tax;e28;C;81;;41;Docs;a15;/a;3f;x/p" gives "C:/Docs/a/p" here and "F/tax in
    // C;,Docs/a/p" below.
    if (toOriginal) {
        const std::string place = ReplaceAll(ReplaceAll(searched, ";41;", "/"), ";81;", ":") + name;
        // Checked after decoding, because the replacements can create separators that the encoded
        // text did not show.
        Core::MPathString(Core::MString(place)).InsideTarget();  // refuses ".."
        return Core::MString(place);
    }
    // ";81;" is replaced last, so the semicolon it leaves cannot become part of a new ";41;".
    const std::string readable = ReplaceAll(between(words, kWords.size(), folder), ";41;", "\\") + " in " +
                                 ReplaceAll(ReplaceAll(searched, ";41;", ","), ";81;", ";") + name;
    Core::MPathString(Core::MString(readable)).InsideTarget();
    return Core::MString(std::string(text.substr(0, words)) + readable);
}
