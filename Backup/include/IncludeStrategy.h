// Which entries of a source a backup takes: every file (MIncludeAll, a full
// backup) or only the files whose archive attribute is set (MIncludeChanged,
// an incremental backup). Folders are always taken. Both leave out a file
// whose extension is on the job's exclude list and any entry that lies at or
// below a place the job's exclusion tree names.
//
// The source iterator makes one strategy per source (MSourceIterator::
// GetIncludeStrategy); the file-system iterator asks it for each entry. A
// strategy takes no lock and serves one walk on one thread.
#pragma once

#include "IO/IFileSystem.h"
#include "Object/IObject.h"
#include "Object/MReference.h"
#include "String/MString.h"

#include <string>
#include <vector>

// What a job leaves out of one source.
struct SourceExclusions {
    // "," + the lower-case extensions, comma-separated as the job writes
    // them, + ","; empty when the job names none.
    Core::MString extensions{""};
    // Paths inside the source's file system: an entry at one of them or
    // below it is left out, folders too. Compared exactly.
    std::vector<std::string> paths;
};

// ",<lower-case text after the last '.'>," of a name; a name without "." is
// taken whole ("Report.DOC" gives ",doc,", "README" ",readme,", "a." ",,").
Core::MString ExtensionKey(const Core::MString& name);

// Virtual operations after IObject's: IsIncluded.
class IIncludeStrategy : public Core::IObject {
public:
    // Whether the entry that source stands on is taken.
    virtual bool IsIncluded(Core::MReference<Core::IFileSystem> source) = 0;
};

using IncludeStrategyRef = Core::MReference<IIncludeStrategy>;

class MIncludeAll : public IIncludeStrategy {
public:
    explicit MIncludeAll(SourceExclusions exclusions) : exclusions_(std::move(exclusions)) {}

    // An excluded place: false. A folder: true. An excluded extension: false.
    // Otherwise what TakesFile answers.
    bool IsIncluded(Core::MReference<Core::IFileSystem> source) final;

protected:
    // Whether a file with these attribute letters is taken; every one here.
    virtual bool TakesFile(const Core::MString& /*attrib*/) const { return true; }

private:
    bool LiesInExcludedPlace(const std::string& path) const;

    SourceExclusions exclusions_;
};

class MIncludeChanged : public MIncludeAll {
public:
    using MIncludeAll::MIncludeAll;

protected:
    // Only a file whose archive attribute ("a") is set.
    bool TakesFile(const Core::MString& attrib) const override;
};
