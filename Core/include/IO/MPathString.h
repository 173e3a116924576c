// The path value of the whole system: an MString kept in one normal form.
//
// Normal form, for the path's separator S (Validate):
//  1. A scheme prefix is dropped: when the text before the first "://" (with
//     its ":") holds neither "/" nor "\", the text becomes the path of all the
//     characters after "://" (so "cwa://file://C:/x" gives "C:/x"); nothing
//     is cut, since a cut path could name another entry.
//  2. Every "\" and "/" becomes S; doubled separators stay.
//  3. One trailing S is removed, except from a text longer than 3 that ends
//     with ":" S S, and from the root: a text that is exactly one separator.
// "." and ".." are not resolved and nothing changes case. Windows-looking
// texts ("C:\dir\", "\\server\share") are plain text and normalise the same
// way; the empty path is the list of drives, "/" the root folder.
//
// The separator is not copied: every copy, and every path an operation
// returns, has separator "/" and is normalised again. A path with another
// separator exists only as the object SetPathSeparator was called on.
//
// Failures carry the function codes of the operations (Validate 43701437,
// += 49643861, + 21918133, Folder 96260838, Parent 14815895, File 18399059,
// Drive 26897219); no text is refused.
#pragma once

#include "String/MString.h"

namespace Core {

class MPathString : public MString {
public:
    // Each takes the text, sets the separator "/" and normalises.
    MPathString(const MPathString& other);
    MPathString(const MString& text);
    MPathString(const char* text);

    // Takes other's text, keeps this path's own separator, normalises.
    MPathString& operator=(const MPathString& other);

    // Brings the text into normal form for this path's separator.
    void Validate();
    // Sets the separator and normalises with it.
    void SetPathSeparator(char separator);

    // The two paths joined: the right side alone when this path is empty;
    // otherwise this text, this path's separator (unless the text already
    // ends with it), and the right side without one leading separator.
    MPathString operator+(MPathString tail) const;
    // This path becomes this + tail (normalised with its own separator);
    // returns a copy of the new value.
    MPathString operator+=(MPathString tail);

    // The text followed by the separator ("" for the empty path, "/" for the
    // root), as an MString so that the trailing separator survives.
    MString Folder() const;
    // The text before the last separator; the root for "/x"; empty when the
    // text holds no separator (and for the root itself).
    MPathString Parent() const;
    // The text after the last separator; the whole text when there is none.
    MPathString File() const;
    // The text up to and including the first ":"; empty when there is none.
    MPathString Drive() const;
    // 1 + the number of separators (1 for the empty path).
    int GetDepth() const;
    // The component at level (0-based); the last component for a level at or
    // beyond the last one, and for a negative level.
    MString GetLevel(int level) const;
    // The text from the start of the component at level to the end; the last
    // component as GetLevel gives it when there is no such level.
    MPathString SubPath(int level) const;

    // A new path with the path variables of this text expanded; this path is
    // unchanged. A variable is "%NAME%", the name upper-cased and trimmed; its
    // value comes from the first source that knows it: CAIRNSTOW (program
    // folder), APPDATA (data folder), T_<pattern> (local date and time), USER,
    // COMPUTER, the setting "config/NAME" (itself expanded), the environment,
    // CW_VAR_LIST, the variables of AddInternalEnv, which the local file system
    // defines for named drives while "file://" (its drive list) is listed: for
    // a name not yet defined that list is walked until it is (a walk that
    // fails is logged and finds nothing; while the object registry is being
    // built on this thread, only the names defined so far count). A name that
    // no source knows, or whose setting refers back to itself, stays as
    // written, and the variables after it are still expanded; at most 100
    // lookups per call.
    MPathString EvalEnv() const;
    // Defines the variable name (stored upper-cased, not trimmed) as value,
    // replacing an earlier value; safe on any thread.
    static void AddInternalEnv(const MString& name, const MString& value);

private:
    // Replaces the text without normalising it.
    void ReplaceText(const MString& text) { MString::operator=(text); }
    // Where the component at level starts (0-based) and how long it is.
    struct Span {
        int start;
        int count;
    };
    Span Component(int level) const;
    // 0-based index of the last separator, -1 when there is none.
    int LastSeparator() const;

    char separator_ = '/';

public:
    // This path below root: the text after root's Folder(); "" for root
    // itself, and the whole text when the path does not begin with it.
    MString RelativeTo(const MPathString& root) const;
    // The text as a name read from an archive may name a place below a
    // target folder: without its leading separators. A ".." component would
    // lead out of it: raises "Name leads out of the target folder: ".
    MString InsideTarget() const;
};

}  // namespace Core
