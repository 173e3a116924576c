/*
 * Compiles a Perl-syntax pattern once, in the constructor, where a malformed one fails inside
 * Guarded, and then tests texts against it.
 */
#include "String/MRegExMatcher.h"

#include "Object/Exception.h"

#include <boost/regex.hpp>

#include <cstring>

namespace Core {

struct MRegExMatcher::Compiled {
    boost::regex expression;
};

MRegExMatcher::MRegExMatcher(const MString& pattern) {
    Guarded(25583916, [&] {
        compiled_ = std::make_unique<Compiled>(Compiled{boost::regex(pattern.c_str(), boost::regex::perl)});
    });
}

// Defaulted here because deleting the held Compiled needs its full definition.
MRegExMatcher::~MRegExMatcher() = default;
MRegExMatcher::MRegExMatcher(MRegExMatcher&&) noexcept = default;
MRegExMatcher& MRegExMatcher::operator=(MRegExMatcher&&) noexcept = default;

bool MRegExMatcher::Match(const MString& text) const {
    return Guarded(71946382, [&] {
        // The pattern must cover the whole text up to its first zero byte: "a" does not match
        // "ab".
        const char* begin = text.c_str();
        return boost::regex_match(begin, begin + std::strlen(begin), compiled_->expression, boost::match_default);
    });
}

}  // namespace Core
