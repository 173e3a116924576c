// Path normal form, joining and splitting.
#include "IO/MPathString.h"

#include "Object/Exception.h"

#include <string_view>

namespace Core {

namespace {

constexpr int kValidateCode = 43701437;
constexpr int kAppendCode = 49643861;
constexpr int kJoinCode = 21918133;
constexpr int kFolderCode = 96260838;
constexpr int kParentCode = 14815895;
constexpr int kFileCode = 18399059;
constexpr int kDriveCode = 26897219;

// The text with every "\" and "/" turned into separator.
MString WithSeparator(const MString& text, char separator) {
    MString result = text;
    if (separator != '\\') result = result.Replace('\\', separator);
    if (separator != '/') result = result.Replace('/', separator);
    return result;
}

// Whether the text ends in a separator to cut. A text of one character is
// never cut, so the root "/" stays the root; nor is "C://" (":" and two
// separators).
bool HasTrailingSeparator(std::string_view v, char separator) {
    const size_t n = v.size();
    if (n <= 1 || v[n - 1] != separator) return false;
    return !(n > 3 && v[n - 2] == separator && v[n - 3] == ':');
}

// The text without one trailing separator.
MString WithoutTrailingSeparator(const MString& text, char separator) {
    if (!HasTrailingSeparator(text.view(), separator)) return text;
    return text.Left(static_cast<int>(text.Length()));
}

// Whether the text holds a separator of the other kind, or one to cut at its
// end. Most paths are in their form already: they are left untouched rather
// than copied three times.
bool NeedsNormalising(std::string_view v, char separator) {
    for (const char kind : {'\\', '/'})
        if (kind != separator && v.find(kind) != std::string_view::npos) return true;
    return HasTrailingSeparator(v, separator);
}

}  // namespace

MPathString::MPathString(const MPathString& other) : MString(other) { Validate(); }

MPathString::MPathString(const MString& text) : MString(text) { Validate(); }

MPathString::MPathString(const char* text) : MString(text) { Validate(); }

MPathString& MPathString::operator=(const MPathString& other) {
    ReplaceText(other);
    Validate();
    return *this;
}

void MPathString::Validate() {
    Guarded(kValidateCode, [&] {
        const std::string_view v = view();
        const size_t scheme = v.find("://");
        // A prefix counts when the text before "://", with its ":", holds no
        // slash of either kind.
        if (scheme != std::string_view::npos && v.substr(0, scheme + 1).find_first_of("/\\") == std::string_view::npos) {
            // The inner path drops any further prefix; the assignment then
            // normalises the result with this path's separator.
            *this = MPathString(Right(static_cast<int>(scheme) + 3));
            return;
        }
        if (NeedsNormalising(v, separator_))
            ReplaceText(WithoutTrailingSeparator(WithSeparator(*this, separator_), separator_));
    });
}

void MPathString::SetPathSeparator(char separator) {
    separator_ = separator;
    Validate();
}

MPathString MPathString::operator+(MPathString tail) const {
    return Guarded(kJoinCode, [&] {
        if (Length() == 0) return MPathString(static_cast<const MString&>(tail));
        MString joined = *this;
        if (view().back() != separator_) joined += separator_;
        if (tail.Length() > 0 && tail.view().front() == tail.separator_) {
            tail.ReplaceText(tail.Right(1));
            tail.Validate();
        }
        joined += tail;
        return MPathString(joined);
    });
}

MPathString MPathString::operator+=(MPathString tail) {
    return Guarded(kAppendCode, [&] {
        *this = *this + tail;
        return MPathString(*this);
    });
}

MString MPathString::Folder() const {
    return Guarded(kFolderCode, [&] {
        MString folder = *this;
        const bool root = Length() == 1 && view().front() == separator_;
        if (Length() > 0 && !root) folder += separator_;
        return folder;
    });
}

int MPathString::LastSeparator() const {
    const size_t last = view().rfind(separator_);
    return last == std::string_view::npos ? -1 : static_cast<int>(last);
}

MPathString MPathString::Parent() const {
    return Guarded(kParentCode, [&] {
        const int last = LastSeparator();
        if (last < 0) return MPathString("");
        // The parent of a top folder "/x" is the root (Left(2) is "/").
        if (last == 0 && Length() > 1) return MPathString(Left(2));
        return MPathString(Left(last + 1));
    });
}

MPathString MPathString::File() const {
    return Guarded(kFileCode, [&] {
        const int last = LastSeparator();
        if (last < 0) return MPathString(static_cast<const MString&>(*this));
        return MPathString(Right(last + 1));
    });
}

MPathString MPathString::Drive() const {
    return Guarded(kDriveCode, [&] {
        const size_t colon = view().find(':');
        if (colon == std::string_view::npos) return MPathString("");
        return MPathString(Left(static_cast<int>(colon) + 2));
    });
}

int MPathString::GetDepth() const {
    int depth = 1;
    for (const char c : view())
        if (c == separator_) ++depth;
    return depth;
}

MPathString::Span MPathString::Component(int level) const {
    const std::string_view v = view();
    int start = 0;
    int current = 0;
    for (int i = 0; i < static_cast<int>(v.size()); ++i) {
        if (v[i] != separator_) continue;
        if (current == level) return {start, i - start};
        ++current;
        start = i + 1;
    }
    return {start, static_cast<int>(v.size()) - start};
}

MString MPathString::GetLevel(int level) const {
    const Span component = Component(level);
    return SubString(component.start + 1, component.count);
}

MPathString MPathString::SubPath(int level) const {
    // Whether the walk found the level or ran out, the result runs from the
    // component's start to the end of the text.
    return MPathString(Right(Component(level).start));
}

}  // namespace Core
