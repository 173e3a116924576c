// Regular expressions for any library, without touching the regular
// expression library itself.
//
//     MRegEx codes("(\\d{8}[, ]*)+");
//     MString shown = codes.Replace(errorText, "");   // the text without its code chain
//
// The syntax is Perl-style with back-references, bounded repeats and character
// classes, case-sensitive; there are no options. The expression sees a text up
// to its first zero byte. Nothing compiled is kept: every operation compiles
// the pattern anew, so a bad pattern is reported by the operation that uses
// it, as "<function code>,Unknown Error" (the library's own message is not
// kept), and an MRegEx can be used from several threads at once.
#pragma once

#include "Container/IList.h"
#include "Object/MReference.h"
#include "String/MString.h"

namespace Core {

class MRegEx {
public:
    // The texts of one match: element 0 is the whole match, element k the k-th
    // parenthesised group (the empty text for a group that took no part).
    using GroupList = MReference<IConstList<MString>>;
    // One group list per match, in text order.
    using MatchList = MReference<IConstList<GroupList>>;

    // The most matches that FindAll reports and Replace replaces.
    static constexpr int kMaxMatches = 1000;

    // Keeps the pattern; it is not compiled here. Function code 40916198.
    explicit MRegEx(const MString& pattern);

    // Whether the whole text matches. Function code 67182509.
    bool Match(const MString& text) const;

    // The text of the first match; the empty text when there is none (or the
    // match is empty). Function code 17152402.
    MString Find(const MString& text) const;

    // The group list of the first match; an empty list when nothing matches.
    // Function code 56116984.
    GroupList Group(const MString& text) const;

    // The group lists of the matches from left to right, each search going on
    // at the end of the last match (which then counts neither as the start of
    // the text nor as a line start of its own). The walk stops after
    // kMaxMatches matches, and before the first match with an empty text in
    // its group list (an empty match, a group that took no part): it never
    // goes past one. Function code 39241232.
    MatchList FindAll(const MString& text) const;

    // The text with the matches that FindAll reports replaced, in one pass
    // from left to right, by the replacement taken literally (no group
    // references or format syntax); text beyond those matches, and text that
    // only looks like a match, stays. Bytes after a zero byte are kept as
    // they are. Function code 92288420; the match walk reports its own
    // failures first under FindAll's code.
    MString Replace(const MString& text, const MString& replacement) const;

private:
    MString pattern_;
};

}  // namespace Core
