// The breadth-first walk of a folder tree, as the recursive walkers of the
// system do it: entries of a folder first, then its sub-folders in the order
// they were met. The walk never holds two listings open on one object: each
// folder is opened on the same object after the previous one is exhausted.
#pragma once

#include "IO/ICatalog.h"
#include "IO/MPathString.h"
#include "String/MString.h"

#include <functional>

namespace Core {

// Called once for every entry with its path and attribute letters. While it
// runs, the entry is the catalogue's current entry, so the visitor may read
// its size and times; it must not Open, Close, First or Next the catalogue.
using CatalogVisitor = std::function<void(const MPathString& path, const MString& attributes)>;

// Walks the folder that catalog has open (as a file system from the handler
// has) and every folder below it; an entry is a folder when its letters hold
// "d". Failures of the catalogue or the visitor raise with function code
// 59714260.
void WalkOpenFolder(IFileCatalog& catalog, const CatalogVisitor& visit);

// Opens start with the empty mode, then walks it as WalkOpenFolder does.
void WalkFolder(IFileCatalog& catalog, const MPathString& start, const CatalogVisitor& visit);

}  // namespace Core
