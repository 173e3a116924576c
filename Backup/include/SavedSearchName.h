// Names of items found by a saved search, as a restore reads them back.
//
// A saved-search source is named ";0se;" + search words + ";e28;" + searched
// folder + ";a15;" + ..., and each found item ";3f;" + its own encoded
// location. In the words ";41;" stands for "\"; in the folder ";41;" for a
// separator and ";81;" for ":".
#pragma once

#include "String/MString.h"

#include <optional>

// The restore path of the saved-search name in path: with toOriginal the
// searched folder followed by the item's name (its original place),
// otherwise the text before ";0se;", the words, " in ", the folder flattened
// (";41;" as ",", ";81;" as ";") and the item's name, all below the restore
// folder. The item's name is the text between ";a15;" and ";3f;", followed by
// "/" and what follows the first "/" after ";3f;" when there is one. Nothing
// when path lacks one of the markers after ";0se;". A ".." component in what
// the name adds raises "Name leads out of the target folder: ".
std::optional<Core::MString> DecodeSavedSearchName(const Core::MString& path, bool toOriginal);
