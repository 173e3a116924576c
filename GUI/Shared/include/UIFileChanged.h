// Whether a folder's main log was written since the last look.
#pragma once

#include "String/MString.h"

// True when "cairnstow.log" (exactly that name) in the folder of path has a
// last-write time other than the one this check saw last under key (each
// key and path remembered apart; the first check of one is true), and
// always true when the folder holds no such file. Raises "No file handler
// found" when the folder's file system cannot be had. One thread only.
bool FileChanged(const Core::MString& path, const Core::MString& key);
