/*
 * Wraps Boost's Perl-style regular expressions for MString. The object stores only the pattern
 * text; each operation compiles it, views the subject up to its first zero byte and copies the
 * results into strings or lists. FindAll and Replace share WalkMatches, so they agree on which
 * matches count. The match objects point into the subject's buffer, which must therefore outlive
 * them.
 */
#include "String/MRegEx.h"

#include "Container/MListImplVector.h"
#include "Object/Exception.h"

#include <boost/regex.hpp>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace Core {

namespace {

// Boost throws for a malformed pattern, so the error appears at the first use, not in the
// constructor.
boost::regex Compile(const MString& pattern) {
    return boost::regex(pattern.c_str(), boost::regex::perl);
}

// The part of text that the expression sees: up to its first zero byte.
struct Subject {
    explicit Subject(const MString& text) : begin(text.c_str()), end(begin + std::strlen(begin)) {}
    // Must stay declared before end, whose initializer reads it.
    const char* begin;
    const char* end;
};

// A group that took no part gives an empty string, which keeps later groups at their own index;
// index 0 is the whole match.
MString TextOf(const boost::csub_match& part) {
    return part.matched ? MString(std::string_view(part.first, static_cast<size_t>(part.length()))) : MString("");
}

MRegEx::GroupList GroupsOf(const boost::cmatch& match) {
    MReference<IList<MString>> groups(new MListImplVector<MString>);
    for (size_t i = 0; i < match.size(); ++i) groups->Add(TextOf(match[i]));
    return groups;
}

// A group that took no part has length 0 and counts too: "(a)|(b)" on "ab" leaves group 2 out of
// the first match, so the walk reports nothing.
bool HasEmptyPart(const boost::cmatch& match) {
    for (size_t i = 0; i < match.size(); ++i)
        if (match[i].length() == 0) return true;
    return false;
}

// The matches that FindAll reports: left to right, at most kMaxMatches, and
// none from the first one with an empty part on.
std::vector<boost::cmatch> WalkMatches(const MString& pattern, const Subject& subject) {
    const boost::regex expression = Compile(pattern);
    std::vector<boost::cmatch> matches;
    boost::match_flag_type flags = boost::match_default;
    const char* start = subject.begin;
    boost::cmatch match;
    while (boost::regex_search(start, subject.end, match, expression, flags)) {
        // Stopping at an empty match also guarantees progress, because start moves on by at least
        // one character each round.
        if (matches.size() == static_cast<size_t>(MRegEx::kMaxMatches) || HasEmptyPart(match)) break;
        matches.push_back(match);
        start = match[0].second;
        // The search restarts in mid-text: the flags let "\b" and lookbehind see the character
        // before start, and keep "\A" from matching there.
        flags |= boost::match_prev_avail | boost::match_not_bob;
    }
    return matches;
}

}  // namespace

MRegEx::MRegEx(const MString& pattern) {
    Guarded(40916198, [&] { pattern_ = pattern; });
}

// The whole text must match: "b" fails on "abc", although Find returns "b".
bool MRegEx::Match(const MString& text) const {
    return Guarded(67182509, [&] {
        const boost::regex expression = Compile(pattern_);
        const Subject subject(text);
        return boost::regex_match(subject.begin, subject.end, expression, boost::match_default);
    });
}

// An empty result means either no match or a match of no characters.
MString MRegEx::Find(const MString& text) const {
    return Guarded(17152402, [&] {
        const boost::regex expression = Compile(pattern_);
        const Subject subject(text);
        boost::cmatch match;
        if (!boost::regex_search(subject.begin, subject.end, match, expression, boost::match_default))
            return MString("");
        return TextOf(match[0]);
    });
}

// Covers the first match only and gives an empty list if there is none. Unlike FindAll, it keeps a
// match with empty groups.
MRegEx::GroupList MRegEx::Group(const MString& text) const {
    return Guarded(56116984, [&] {
        const boost::regex expression = Compile(pattern_);
        const Subject subject(text);
        boost::cmatch match;
        if (!boost::regex_search(subject.begin, subject.end, match, expression, boost::match_default))
            return GroupList(MReference<IList<MString>>(new MListImplVector<MString>));
        return GroupsOf(match);
    });
}

MRegEx::MatchList MRegEx::FindAll(const MString& text) const {
    return Guarded(39241232, [&] {
        MReference<IList<GroupList>> all(new MListImplVector<GroupList>);
        // The temporary Subject may go before the loop runs, since the matches point into text
        // itself.
        for (const boost::cmatch& match : WalkMatches(pattern_, Subject(text))) all->Add(GroupsOf(match));
        return MatchList(all);
    });
}

MString MRegEx::Replace(const MString& text, const MString& replacement) const {
    return Guarded(92288420, [&] {
        const Subject subject(text);
        // The walk is FindAll's, and reports its failures under FindAll's code.
        const std::vector<boost::cmatch> matches = Guarded(39241232, [&] { return WalkMatches(pattern_, subject); });
        if (matches.empty()) return text;
        std::string result;
        const char* copied = subject.begin;
        for (const boost::cmatch& match : matches) {
            result.append(copied, match[0].first);
            // The replacement goes in literally; "$1" has no special meaning. With "\d" and "#",
            // "a1b2" becomes "a#b#".
            result.append(replacement.view());
            copied = match[0].second;
        }
        const std::string_view whole = text.view();
        // Runs to the end of the whole text, so whatever follows a zero byte is kept although the
        // expression never saw it. This needs view() and c_str() to share one buffer.
        result.append(copied, whole.data() + whole.size());
        return MString(std::string_view(result));
    });
}

}  // namespace Core
