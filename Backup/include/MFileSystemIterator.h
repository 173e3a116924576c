// The walk over one source file system that the copy loop and the size
// estimate make for every source of a job.
//
// Breadth first: every entry of a folder in the file system's listing order,
// then the folders met, in the order they were met; a folder is handed out as
// an entry before its own entries. Only one folder is open at a time: the
// folders still to walk are kept as path texts.
//
// A source opened on a path that its parent folder lists (a file, or a
// folder) is walked from that one entry: a file yields only itself, a folder
// itself and then its contents. Any other path is walked from its own
// entries. Names are matched exactly. A source handed over standing on an
// entry (MSourceIterator::GetFileSystem does so for a file) is walked from
// that entry.
//
//     MFileSystemIterator walk(source, target, copy, restoreTo, replace, include);
//     for (bool more = walk.First(); more; more = walk.Next()) {
//         auto operation = walk.GetOperation();
//         while (operation->Step() > 0) {}
//     }
//
// GetOperation prepares the one operation object for the current entry, so
// its Step must be over before Next. The target, the operation and every
// strategy may be empty (the size estimate walks with the source alone). One
// thread uses an iterator; it takes no lock and never closes either file
// system.
#pragma once

#include "IFileSystemIterator.h"
#include "IReplaceStrategy.h"
#include "IRestoreToStrategy.h"
#include "IncludeStrategy.h"

#include "IO/MPathString.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

class MFileSystemIterator : public IFileSystemIterator {
public:
    // Positions source (see above). Raises "61207329,98289005,source null, ..."
    // for an empty source.
    MFileSystemIterator(FileSystemRef source, FileSystemRef target, FileSystemOperationRef operation,
                        RestoreToStrategyRef restoreTo, ReplaceStrategyRef replace, IncludeStrategyRef include);

    bool First() override;
    bool Next() override;
    // A folder is made in the target only when the walk finds it empty (and
    // the job takes it); a folder with entries comes with the first file
    // written below it. For a folder, or a file that is not to be written (the replace rule
    // refuses it or the include rule leaves it out, unless the target mode
    // appends; in a verify run a file left out or a mail item; in a restore
    // run a file of the backup's reserved folder), the operation
    // gets two empty streams; otherwise the source stream, then the target
    // stream, opened in the operation's modes. In a restore run saved-search
    // names are decoded, and with restore to the original location registry,
    // shortcut and mail entries go to their own file systems, and a local
    // file or folder is written without following a symbolic link from the
    // backed-up location that holds it down (a link in the way raises
    // "Symbolic link in the way: "). A verify run
    // marks the process as a restore run from its first file on.
    //
    // Raises "99935912,target null" without a target; "24268186,empty source
    // file name" and "24268186,empty target file name"; a name that would
    // lead out of the target folder raises "Name leads out of the target
    // folder: ", and a place of another kind than "file", "registry", "link"
    // or "outlook" raises "Unknown restore location: ". All failures carry
    // 35621786 in front; the walk may go on with Next.
    FileSystemOperationRef GetOperation() override;
    FileSystemRef GetSource() override { return source_; }
    FileSystemRef GetTarget() override { return target_; }

    // From now on the walk neither hands out nor enters the reserved folder
    // of a backup (ReservedFolder.h), wherever it meets one: what a restore
    // or verify from a backup reads holds the backup's own files there.
    void PassOverReservedFolder();
    // From now on the walk neither hands out nor enters the entry at place
    // (a full path of the source file system): a backup's target that lies
    // inside its source.
    void PassOver(const Core::MPathString& place);
    // Whether the walk passed over a PassOver place that the include
    // strategy takes (one it leaves out anyway is passed over unnoted).
    bool MetPassedOverPlace() const { return metPassedOver_; }
    // The failures of folders that First or Next could not make (the
    // target's texts), since the last call; the walk went on without them.
    std::vector<std::string> TakeFolderFailures();
    // Whether the operation the last GetOperation prepared got the two empty
    // streams (a folder, or a file that is not to be written).
    bool Skipped() const { return skipped_; }

private:
    // A folder met and not yet walked; into is set once GetOperation has
    // found that the folder is to be made at target when it turns out empty.
    struct PendingFolder {
        Core::MPathString path;
        Core::MString target;
        FileSystemRef into;
        std::optional<Core::MString> writeRoot;  // OriginalWriteRoot of target
    };

    // The next entry, passed-over places included: the rest of the open
    // folder, then the pending folders; makes each empty folder noted.
    bool Advance();
    // Whether the current entry is one the walk passes over.
    bool PassesOver();
    void MakeFolder(const PendingFolder& folder);
    // Queues the current entry's path when it is a folder.
    void QueueIfFolder();
    // Notes the target's path and the folder now open, and without a
    // restore-to strategy the target folder (the two joined), when there is
    // a target.
    void ComputeTargetFolder();
    // The target path of the entry name.
    Core::MPathString TargetPathOf(const Core::MString& name);
    // With restore to the original location, the folder below which a write
    // to targetPath follows no link (MRestoreToOriginal::WriteRoot); none
    // with any other restore-to strategy, whose target the target iterator
    // confines as a whole.
    std::optional<Core::MString> OriginalWriteRoot(const Core::MString& targetPath) const;
    // The operation's target mode in the form that keeps the old target
    // until the new one is whole (Core::KeepingMode), made again only when
    // the mode changes: every entry asks for it.
    const Core::MString& KeepingTargetMode();
    // Prepares the operation for an entry that is not copied.
    FileSystemOperationRef Skip(const Core::MString& sourcePath, const Core::MString& targetPath);
    // The source stream of the entry name; in a restore, a failure names
    // the file at targetPath as not restored.
    Core::MReference<Core::IByteStream> OpenSourceEntry(const Core::MString& name, const Core::MString& targetPath);

    FileSystemRef source_;
    FileSystemRef target_;
    FileSystemOperationRef operation_;
    RestoreToStrategyRef restoreTo_;
    ReplaceStrategyRef replace_;
    IncludeStrategyRef include_;
    std::deque<PendingFolder> pending_;
    std::vector<Core::MPathString> passOver_;
    std::vector<std::string> folderFailures_;
    bool passOverReserved_ = false;
    bool metPassedOver_ = false;
    bool skipped_ = false;
    Core::MPathString targetRoot_{""};
    Core::MPathString sourceFolder_{""};
    Core::MPathString targetFolder_{""};
    bool singleEntry_ = false;
    // The target mode KeepingTargetMode made its answer from, and the answer.
    std::optional<Core::MString> keptModeOf_;
    Core::MString keptMode_;
};
