// Where a walked source folder lands in the target, and the full target path
// of each of its entries.
//
// The target iterator makes a new strategy for its current target
// (MakeRestoreToStrategy); the file-system iterator asks GetTargetFolder when
// it enters a source folder and GetTargetPath for every entry it prepares.
// A strategy holds no state besides what it was made with and takes no lock.
#pragma once

#include "IO/MPathString.h"
#include "Object/IObject.h"
#include "Object/MReference.h"
#include "String/MString.h"

class IRestoreToStrategy : public Core::IObject {
public:
    // The folder that receives the files of source folder S, for the target
    // folder T (the target file system's current path).
    virtual Core::MPathString GetTargetFolder(const Core::MPathString& target, const Core::MPathString& source) = 0;

    // The path that the entry name of source folder S is written to, below
    // the target folder T. The source side may come from an archive, so it is
    // never trusted: leading separators are dropped, a ".." component raises
    // "Name leads out of the target folder: " (the entry is refused, the walk
    // goes on), a name that names nothing ("", ".") raises "Entry without a
    // name: ", and a drive component ("C:" whole) loses its colon.
    virtual Core::MPathString GetTargetPath(const Core::MPathString& target, const Core::MPathString& source,
                                            const Core::MString& name);
};

using RestoreToStrategyRef = Core::MReference<IRestoreToStrategy>;
