// The state that every "link" file system of a process shares: the one
// catalogue object of the plug-in "linkcat", loaded once, the URL cache, and
// the lock that guards both.
//
// The catalogue comes from "qmlinkc.xml" in the program folder or, without
// it, from the entry "links/qmlinkc.xml" of the packed catalogue
// "cairnstow.dat" beside it (reached through "cwa://"). With the setting
// "config/create_dat" exactly "1", reading "qmlinkc.xml" first writes it
// into a new "cairnstow.dat".
//
// The catalogue has one position for the whole process: hold the lock from
// positioning it to the last read of that position.
#pragma once

#include "ILinkCatalog.h"
#include "URLCache.h"

#include "Object/MReference.h"

#include <mutex>

namespace SharedCatalogue {

// Guards the catalogue and the cache; re-entrant.
std::recursive_mutex& Lock();

// The loaded catalogue; loads it on the first call. A load that fails
// raises (12519060 "OpenCatalog failed" for a text that is no catalogue) and
// is not remembered: the next call tries again. Hold the lock.
ILinkCatalog& Catalogue();

// The URL cache, read with the first catalogue. Hold the lock.
URLCache& Cache();

// The names of the files, in the program folder.
inline constexpr char kCatalogueFile[] = "qmlinkc.xml";
inline constexpr char kPackedCatalogue[] = "cairnstow.dat";
inline constexpr char kPackedEntry[] = "links/qmlinkc.xml";
inline constexpr char kCacheFile[] = "link_cache.dat";

}  // namespace SharedCatalogue
