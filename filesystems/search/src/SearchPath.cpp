/*
 * Translates between the marker texts of search URLs and plain paths, names and expressions.
 * DecodeSearchPath cuts the fields out with Between, MaskToPattern turns the mask field into an
 * expression, and ResultName and ResultPath convert a name and folder to one text and back. The
 * functions share only the constant markers, and positions in the strings count from 1, with 0 for
 * not found.
 */
#include "SearchPath.h"

namespace {

const Core::MString kMasks(";0se;");
const Core::MString kRoot(";e28;");
const Core::MString kRelative(";a15;");
const Core::MString kFolder(";3f;");
const Core::MString kBackslash(";41;");
const Core::MString kColon(";81;");
const Core::MString kFolderSlash(";5a;");
const Core::MString kFolderColon(";7d;");

// The text between the first begin and the first end after it; empty when
// either is missing.
Core::MString Between(const Core::MString& text, const Core::MString& begin, const Core::MString& end) {
    // In ";0se;a;41;b;e28;" start is 1, from is 6 and stop is 12, which gives the six characters
    // "a;41;b".
    const int start = text.Pos(begin);
    if (start == 0) return Core::MString("");
    const int from = start + begin.Length();
    const int stop = text.Pos(end, from);
    return stop == 0 ? Core::MString("") : text.SubString(from, stop - from);
}

// Lowers the ASCII capitals and writes each ASCII letter as "[" + small +
// capital + "]"; every other byte stays as written.
Core::MString BracketLetters(const Core::MString& text) {
    Core::MString out("");
    for (const char c : text.view()) {
        // Bytes of UTF-8 sequences lie outside A to Z and pass through unchanged.
        const char small = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        if (small >= 'a' && small <= 'z') {
            out += '[';
            out += small;
            out += static_cast<char>(small - 32);
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

SearchPath DecodeSearchPath(const Core::MString& path) {
    SearchPath decoded;
    decoded.masks = Between(path, kMasks, kRoot).Replace(kBackslash, Core::MString("\\"));
    decoded.rootUrl = Between(path, kRoot, kRelative).Replace(kBackslash, Core::MString("/")).Replace(kColon, Core::MString(":"));
    const int root = path.Pos(kRoot);
    const int relative = root == 0 ? 0 : path.Pos(kRelative, root + kRoot.Length());
    // Right drops the characters before the ";a15;" that ended the root URL, so an earlier one
    // among the masks is not taken for it.
    if (relative > 0) decoded.relative = Core::MPathString(Between(path.Right(relative - 1), kRelative, kFolder));
    return decoded;
}

Core::MString MaskToPattern(const Core::MString& masks) {
    if (masks.Length() == 0) return Core::MString("");
    if (masks[1] == '#') return masks.Right(1);
    Core::MString text = masks;
    // "report,notes" becomes "*report*,*notes*": the commas get stars on both sides, the list its
    // outer two.
    if (text.Pos('*') == 0 && (text[1] == '.' || text.Pos('.') == 0))
        text = Core::MString("*") + text.Replace(Core::MString(","), Core::MString("*,*")) + Core::MString("*");
    // The order matters: "." is escaped before "*" brings in new dots, and the parentheses before
    // "," brings in ")|(". "?" is not replaced and so makes the character before it optional.
    const char* const replacements[][2] = {{".", "\\."}, {"(", "\\("}, {")", "\\)"}, {"[", "\\["},
                                           {"]", "\\]"}, {"+", "\\+"}, {"*", ".*"},  {",", ")|("}};
    for (const auto& [from, to] : replacements) text = text.Replace(Core::MString(from), Core::MString(to));
    // Letters come last, as their brackets would otherwise be escaped above.
    return BracketLetters(Core::MString("(") + text + Core::MString(")"));
}

Core::MString ResultName(const Core::MString& name, const Core::MString& folder) {
    return name + kFolder + folder.Replace(Core::MString("/"), kFolderSlash).Replace(Core::MString(":"), kFolderColon);
}

Core::MPathString ResultPath(const Core::MString& path) {
    const int marker = path.Pos(kFolder);
    if (marker == 0) return Core::MPathString(path);
    const Core::MString folder = path.Right(marker + kFolder.Length() - 1)
                                     .Replace(kFolderSlash, Core::MString("/"))
                                     .Replace(kFolderColon, Core::MString(":"));
    // The name is the last level before the marker, so that a whole search
    // path (the search root, "/", a result name) names its result too.
    return Core::MPathString(folder + Core::MString("/") + Core::MPathString(path.Left(marker)).File());
}
