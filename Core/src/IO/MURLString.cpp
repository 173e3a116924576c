// URL normal form, scheme and path.
#include "IO/MURLString.h"

#include "Object/Exception.h"

#include <string_view>

namespace Core {

namespace {

constexpr int kValidateCode = 86040446;
constexpr int kGetTypeCode = 12442301;
constexpr int kGetPathCode = 31922854;

constexpr std::string_view kSchemeMark = "://";

// The text without one trailing "/", as step 2 of the normal form says.
MString WithoutTrailingSlash(const MString& text) {
    const std::string_view v = text.view();
    const size_t scheme = v.find(kSchemeMark);
    const size_t n = v.size();
    if (scheme == std::string_view::npos) {
        if (n < 3) return text;
    } else {
        const size_t path = scheme + kSchemeMark.size();
        if (path >= n) return text;  // nothing follows "://"
        if (v.substr(path) == "/") return text;  // the root folder stays
    }
    if (n > 3 && v.ends_with(kSchemeMark)) return text;
    // The text can't be empty by now, so back() is valid.
    if (v.back() != '/') return text;
    return text.Left(static_cast<int>(n));
}

}  // namespace

// The raw text is stored first because Validate reads and rewrites the object's own text.
MURLString::MURLString(const MString& text) : MString(text) { Validate(); }

MURLString::MURLString(const char* text) : MString(text) { Validate(); }

void MURLString::Validate() {
    Guarded(kValidateCode, [&] {
        // Backslashes go first, so that ":\\" with two of them is found as "://".
        MString text = Replace('\\', '/');
        for (;;) {
            text = WithoutTrailingSlash(text);
            if (text.view().find(kSchemeMark) != std::string_view::npos) break;
            text = MString("file://") + text;
        }
        // Stores through the base, as a MURLString constructor would call Validate again.
        MString::operator=(text);
    });
}

MString MURLString::GetType() const {
    return Guarded(kGetTypeCode, [&] {
        const size_t scheme = view().find(kSchemeMark);
        if (scheme == std::string_view::npos) return MString("");
        return Left(static_cast<int>(scheme) + 1);
    });
}

MPathString MURLString::GetPath() const {
    return Guarded(kGetPathCode, [&] {
        const size_t scheme = view().find(kSchemeMark);
        if (scheme == std::string_view::npos) return MPathString("");
        return MPathString(Right(static_cast<int>(scheme) + 3));
    });
}

}  // namespace Core
