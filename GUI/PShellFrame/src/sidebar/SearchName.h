// The name of a search node in the source tree: it carries the search's
// pattern and location in the form that the "search" file system reads,
//
//     ";0se;" pattern ";e28;" location ";a15;"
//
// where the pattern writes "\" as ";41;" and the location writes "\" and "/"
// as ";41;" and ":" as ";81;". Reading a name back gives "/" for every
// ";41;" of the location, so a location typed with "\" returns with "/".
#pragma once

#include "String/MString.h"

struct SearchTerms {
    Core::MString pattern;
    Core::MString location;
};

// The node name of a search for pattern below location.
Core::MString SearchNodeName(const Core::MString& pattern, const Core::MString& location);
// The pattern and location of a node name ("" for a part that is missing).
SearchTerms ReadSearchNodeName(const Core::MString& name);
// The node's caption: the pattern in double quotes, " in " and the location.
Core::MString SearchCaption(const SearchTerms& terms);
// Whether pattern and location come back from their node name as typed (the
// location's "\" as "/") and the name holds each marker exactly once, so
// that every reader cuts it alike. A text that holds a marker, that forms one
// with its escapes or its neighbours, or that holds an escape itself
// (";41;", ";81;" in the location) is refused by the search.
bool SearchNameCarries(const Core::MString& pattern, const Core::MString& location);
