// A regular expression compiled once, for callers that test many texts
// against one pattern. It matches exactly as MRegEx::Match does (the same
// syntax, the whole text up to its first zero byte), without compiling the
// pattern for each text.
//
//     MRegExMatcher names("(.*\\.[dD][oO][cC])");
//     for (...) if (names.Match(name)) ...
#pragma once

#include "String/MString.h"

#include <memory>

namespace Core {

class MRegExMatcher {
public:
    // Compiles the pattern; a pattern that does not compile raises
    // "<function code 25583916>,Unknown Error".
    explicit MRegExMatcher(const MString& pattern);
    ~MRegExMatcher();
    MRegExMatcher(MRegExMatcher&&) noexcept;
    MRegExMatcher& operator=(MRegExMatcher&&) noexcept;

    // Whether the whole text matches. Safe from several threads at once.
    bool Match(const MString& text) const;

private:
    struct Compiled;
    std::unique_ptr<Compiled> compiled_;
};

}  // namespace Core
