#include "sidebar/SearchName.h"

namespace {

constexpr char kStart[] = ";0se;";
constexpr char kBetween[] = ";e28;";
constexpr char kEnd[] = ";a15;";

// The text between the first from (at or after start) and the next to.
Core::MString Between(const Core::MString& text, const char* from, const char* to) {
    const int begin = text.Pos(from);
    if (begin == 0) return "";
    const int first = begin + Core::MString(from).Length();
    const int end = text.Pos(to, first);
    return text.SubString(first, (end == 0 ? text.Length() + 1 : end) - first);
}

Core::MString EncodedPattern(const Core::MString& pattern) { return pattern.Replace("\\", ";41;"); }

Core::MString EncodedLocation(const Core::MString& location) {
    return location.Replace("\\", ";41;").Replace("/", ";41;").Replace(":", ";81;");
}

}  // namespace

Core::MString SearchNodeName(const Core::MString& pattern, const Core::MString& location) {
    return Core::MString(kStart) + EncodedPattern(pattern) + kBetween + EncodedLocation(location) + kEnd;
}

SearchTerms ReadSearchNodeName(const Core::MString& name) {
    return SearchTerms{Between(name, kStart, kBetween).Replace(";41;", "\\"),
                       Between(name, kBetween, kEnd).Replace(";41;", "/").Replace(";81;", ":")};
}

Core::MString SearchCaption(const SearchTerms& terms) {
    return Core::MString("\"") + terms.pattern + "\" in " + terms.location;
}

// Each marker stands once in a name that every reader cuts alike, the three
// in order: none may be formed by a part, nor by a part and its neighbours.
bool SearchNameCarries(const Core::MString& pattern, const Core::MString& location) {
    const Core::MString name = SearchNodeName(pattern, location);
    int last = 0;
    for (const char* marker : {kStart, kBetween, kEnd}) {
        const int at = name.Pos(marker);
        if (at <= last || name.Pos(marker, at + 1) > 0) return false;
        last = at;
    }
    const SearchTerms read = ReadSearchNodeName(name);
    return read.pattern == pattern && read.location == location.Replace("\\", "/");
}
