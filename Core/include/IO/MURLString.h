// A place in the virtual file system: a scheme, "://" and a path, as in
// "file://C:/dir" or "cwa:///backup/data.cwa".
//
// Normal form (Validate):
//  1. Every "\" becomes "/".
//  2. When at least one character follows the first "://" (or, for a text
//     without "://", when it has 3 characters or more), one trailing "/" is
//     removed, except from a text longer than 3 that ends with "://", and
//     from a URL whose path is exactly "/" (the root folder: "file:///").
//  3. A text without "://" gets the prefix "file://" and is normalised again.
// The scheme keeps its case. Failures carry the function codes Validate
// 86040446, GetType 12442301 and GetPath 31922854; no text is refused.
#pragma once

#include "IO/MPathString.h"
#include "String/MString.h"

namespace Core {

class MURLString : public MString {
public:
    // Each takes the text and normalises it.
    MURLString(const MString& text);
    MURLString(const char* text);

    // Brings the text into normal form in place.
    void Validate();
    // The scheme: the text before the first "://", as written.
    MString GetType() const;
    // The text after the first "://" as a path (separator "/", normalised,
    // so a further scheme prefix at its start is dropped).
    MPathString GetPath() const;
};

}  // namespace Core
