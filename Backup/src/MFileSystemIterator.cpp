#include "MFileSystemIterator.h"

#include "EmptyStream.h"
#include "MRestoreToOriginal.h"
#include "MRestoreToSingle.h"
#include "OriginalPlace.h"
#include "ReservedFolder.h"
#include "RunFlags.h"
#include "SavedSearchName.h"

#include "IO/IFileSystemHandler.h"
#include "IO/IReadsAhead.h"
#include "IO/IWritesBehind.h"
#include "IO/MURLString.h"
#include "IO/OpenMode.h"
#include "Object/Exception.h"

#include <cctype>
#include <string>
#include <utility>

namespace {

constexpr int kConstructorCode = 61207329;
constexpr int kSourceNullCode = 98289005;
constexpr int kFirstCode = 43032046;
constexpr int kNextCode = 77472297;
constexpr int kGetOperationCode = 35621786;
constexpr int kTargetNullCode = 99935912;
constexpr int kEmptyNameCode = 24268186;
constexpr int kUnknownLocationCode = 50627193;
constexpr int kNotRestoredCode = 16482093;

const Core::MString kSavedSearchMark(";0se;");
const Core::MString kFoundItemMark(";3f;");

// The target path with the colon of a drive component ("C:" whole) removed,
// when that component holds the first colon after the first "/": a backup
// of C:/Data lands in <target>/C/Data, while a name such as "a:b.txt" keeps
// its colon.
Core::MString DropDriveColon(const Core::MString& path) {
    std::string text(path.view());
    const size_t slash = text.find('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t colon = text.find(':', start);
    if (colon == std::string::npos || colon == 0) return path;
    const size_t before = text.rfind('/', colon);
    const size_t component = before == std::string::npos ? 0 : before + 1;
    const size_t end = text.find('/', colon);
    const bool driveComponent = colon == component + 1 && (end == std::string::npos ? text.size() : end) == colon + 1 &&
                                std::isalpha(static_cast<unsigned char>(text[component]));
    if (driveComponent) text.erase(colon, 1);
    return Core::MString(text);
}

// The file system of a place that an archive names as a file's original
// location; only the kinds of place a backup writes are accepted.
Core::MReference<Core::IFileSystem> OriginalLocation(const Core::MString& place) {
    const Core::MURLString url(place);
    const Core::MString scheme = url.GetType().LowerCase();
    for (const char* known : {"file", "registry", "link", "outlook"})
        if (scheme == Core::MString(known)) return Core::GetFileSystemHandler()->GetFileSystem(url);
    Core::Raise(kUnknownLocationCode, "Unknown restore location: " + std::string(place.view()));
}

Core::MReference<Core::IFileSystem> FileSystemOf(const char* url) {
    return Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString(url));
}

}  // namespace

MFileSystemIterator::MFileSystemIterator(FileSystemRef source, FileSystemRef target, FileSystemOperationRef operation,
                                         RestoreToStrategyRef restoreTo, ReplaceStrategyRef replace,
                                         IncludeStrategyRef include)
    : source_(std::move(source)),
      target_(std::move(target)),
      operation_(std::move(operation)),
      restoreTo_(std::move(restoreTo)),
      replace_(std::move(replace)),
      include_(std::move(include)) {
    Core::Guarded(kConstructorCode, [&] {
        if (!source_.IsValid()) Core::Raise(kSourceNullCode, "source null");
        // A backup copies the files it takes one after another: the source
        // may read them ahead, every file or, for a backup of the changed
        // ones, those. A walk that copies nothing (a size estimate) reads none.
        if (const RunFlags& flags = GetRunFlags();
            !flags.restoreRun && !flags.verifyRun && operation_.IsValid() && target_.IsValid())
            if (auto* ahead = dynamic_cast<Core::IReadsAhead*>(source_.GetObject())) {
                const bool changedOnly =
                    include_.IsValid() && dynamic_cast<const MIncludeChanged*>(include_.GetObject()) != nullptr;
                ahead->ReadAhead(changedOnly ? Core::IReadsAhead::Files::Changed : Core::IReadsAhead::Files::Every);
            }
        // Handed over standing on an entry: the walk starts from it.
        if (source_->GetName().Length() > 0) {
            singleEntry_ = true;
            return;
        }
        const Core::MPathString path = source_->GetPath();
        const Core::MPathString parent = path.Parent();
        if (parent.Length() == 0) return;  // the root, a bare drive: walked from its own entries
        source_->Open(parent, Core::MString(""));
        const Core::MString wanted = path.File();
        for (bool more = source_->First(); more; more = source_->Next())
            if (source_->GetName() == wanted) {
                singleEntry_ = true;
                break;
            }
        if (!singleEntry_) source_->Open(path, Core::MString(""));
    });
}

bool MFileSystemIterator::First() {
    return Core::Guarded(kFirstCode, [&] {
        bool found = singleEntry_ || source_->First();
        ComputeTargetFolder();
        while (found && PassesOver()) found = Advance();
        if (found) QueueIfFolder();
        return found;
    });
}

bool MFileSystemIterator::Next() {
    return Core::Guarded(kNextCode, [&] {
        bool found = Advance();
        while (found && PassesOver()) found = Advance();
        if (found) QueueIfFolder();
        return found;
    });
}

bool MFileSystemIterator::Advance() {
    bool found = false;
    if (singleEntry_)
        singleEntry_ = false;
    else
        found = source_->Next();
    while (!found && !pending_.empty()) {
        const PendingFolder folder = std::move(pending_.front());
        pending_.pop_front();
        source_->Open(folder.path, Core::MString(""));
        found = source_->First();
        ComputeTargetFolder();
        if (!found && folder.into.IsValid()) MakeFolder(folder);
    }
    return found;
}

void MFileSystemIterator::PassOverReservedFolder() { passOverReserved_ = true; }

void MFileSystemIterator::PassOver(const Core::MPathString& place) { passOver_.push_back(place); }

bool MFileSystemIterator::PassesOver() {
    if (!passOverReserved_ && passOver_.empty()) return false;
    const Core::MPathString entry = source_->GetPath().Folder() + source_->GetName();
    if (passOverReserved_ && InReservedFolder(entry)) return true;
    for (const Core::MPathString& place : passOver_)
        if (entry == place) {
            // A place the job leaves out anyway is no news.
            if (!include_.IsValid() || include_->IsIncluded(source_)) metPassedOver_ = true;
            return true;
        }
    return false;
}

std::optional<Core::MString> MFileSystemIterator::OriginalWriteRoot(const Core::MString& targetPath) const {
    if (!restoreTo_.IsValid()) return std::nullopt;
    const auto* original = dynamic_cast<const MRestoreToOriginal*>(restoreTo_.GetObject());
    if (original == nullptr) return std::nullopt;
    return original->WriteRoot(targetPath);
}

void MFileSystemIterator::MakeFolder(const PendingFolder& folder) {
    try {
        if (folder.writeRoot) folder.into->Command(Core::MString(Core::kConfineWritesCommand), *folder.writeRoot);
        folder.into->Command(Core::MString(Core::kMakeFolderCommand), folder.target);
    } catch (const Core::Exception& failure) {
        folderFailures_.push_back(failure.Message());
    } catch (...) {
        folderFailures_.push_back("Unknown Error");
    }
}

std::vector<std::string> MFileSystemIterator::TakeFolderFailures() { return std::exchange(folderFailures_, {}); }

void MFileSystemIterator::QueueIfFolder() {
    if (source_->GetAttrib().Pos('d') > 0)
        pending_.push_back(
            PendingFolder{source_->GetPath().Folder() + source_->GetName(), Core::MString(""), {}, std::nullopt});
}

void MFileSystemIterator::ComputeTargetFolder() {
    if (!target_.IsValid()) return;
    targetRoot_ = target_->GetPath();
    sourceFolder_ = source_->GetPath();
    // A restore-to strategy places each entry itself (TargetPathOf).
    if (!restoreTo_.IsValid()) targetFolder_ = targetRoot_ + sourceFolder_;
}

Core::MPathString MFileSystemIterator::TargetPathOf(const Core::MString& name) {
    if (restoreTo_.IsValid()) return restoreTo_->GetTargetPath(targetRoot_, sourceFolder_, name);
    return Core::MPathString(DropDriveColon(targetFolder_.Folder() + name));
}

FileSystemOperationRef MFileSystemIterator::Skip(const Core::MString& sourcePath, const Core::MString& targetPath) {
    operation_->SetStreams(EmptyStream::Make(), EmptyStream::Make(), sourcePath, targetPath);
    skipped_ = true;
    return operation_;
}

const Core::MString& MFileSystemIterator::KeepingTargetMode() {
    const Core::MString mode = operation_->GetTargetMode();
    if (!keptModeOf_ || !(*keptModeOf_ == mode)) {
        keptMode_ = Core::KeepingMode(mode);
        keptModeOf_ = mode;
    }
    return keptMode_;
}

FileSystemOperationRef MFileSystemIterator::GetOperation() {
    return Core::Guarded(kGetOperationCode, [&]() -> FileSystemOperationRef {
        if (!operation_.IsValid()) return {};
        if (!target_.IsValid()) Core::Raise(kTargetNullCode, "target null");
        const Core::MString name = source_->GetName();
        const Core::MString sourcePath = source_->GetPath().Folder() + name;
        Core::MString targetPath = TargetPathOf(name);
        const bool folder = source_->GetAttrib().Pos('d') > 0;

        RunFlags& flags = GetRunFlags();
        if (flags.verifyRun) flags.restoreRun = true;
        FileSystemRef into = target_;
        if (flags.restoreRun && targetPath.Pos(kSavedSearchMark) > 0) {
            if (std::optional<Core::MString> decoded = DecodeSavedSearchName(targetPath, flags.restoreToOriginal)) {
                targetPath = *decoded;
                if (flags.restoreToOriginal) into = OriginalLocation(targetPath);
            }
            if (targetPath.Pos(kSavedSearchMark) > 0 && targetPath.Pos(kFoundItemMark) > 0)
                targetPath = targetPath.Left(targetPath.Pos(kFoundItemMark));
        }
        if (flags.restoreRun && flags.restoreToOriginal)
            if (const char* own = OriginalFileSystemOf(targetPath)) into = FileSystemOf(own);

        if (folder) {
            // A folder is made when the walk finds it empty, so that one
            // without files comes back too; one with entries comes with the
            // first of them that is written, and one the job leaves out, or
            // whose entries it all leaves out, not at all. A restore into one
            // folder makes none.
            const bool ownFiles = flags.restoreRun && InReservedFolder(Core::MPathString(sourcePath));
            const bool flat = restoreTo_.IsValid() && dynamic_cast<MRestoreToSingle*>(restoreTo_.GetObject()) != nullptr;
            const bool excluded = include_.IsValid() && !include_->IsIncluded(source_);
            const bool makeFolder = !flags.verifyRun && !ownFiles && !flat && !excluded;
            if (makeFolder && !pending_.empty() && pending_.back().path == Core::MPathString(sourcePath)) {
                pending_.back().target = targetPath;
                pending_.back().into = into;
                pending_.back().writeRoot = OriginalWriteRoot(targetPath);
            }
            return Skip(sourcePath, targetPath);
        }

        const bool append = operation_->GetTargetMode().Pos('a') > 0;
        const bool replace = replace_->ShouldReplace(Core::MPathString(targetPath), source_, into);
        const bool excluded = include_.IsValid() && !include_->IsIncluded(source_);
        // A plain-folder backup keeps the engine's own files in its reserved
        // folder; a restore never writes them back.
        const bool skipped = flags.verifyRun ? excluded || IsMailPath(targetPath)
                                             : (!append && (!replace || excluded)) ||
                                                   (flags.restoreRun && InReservedFolder(Core::MPathString(sourcePath)));
        if (skipped) return Skip(sourcePath, targetPath);

        if (name.Length() == 0) Core::Raise(kEmptyNameCode, "empty source file name");
        if (targetPath.Length() == 0) Core::Raise(kEmptyNameCode, "empty target file name");
        // The source first: should the target fail to open, the source
        // stream goes with its handle and the operation stays as it was.
        Core::MReference<Core::IByteStream> from = OpenSourceEntry(name, targetPath);
        // A file written replaces the one there, or takes its name, only
        // once it came whole: a damaged archive entry or a full disk leaves
        // the older copy as it was, and no cut file under the final name.
        const bool keepOld = !flags.verifyRun && !append;
        operation_->DiscardReplacement();
        operation_->CarrySourceTime(!flags.restoreRun && !flags.verifyRun);
        const Core::MString mode = keepOld ? KeepingTargetMode() : operation_->GetTargetMode();
        if (const std::optional<Core::MString> root = OriginalWriteRoot(targetPath))
            into->Command(Core::MString(Core::kConfineWritesCommand), *root);
        // A restored file needs nothing of its copy once it is put in place:
        // the target may write it while the next entry is read. A backup's
        // copy tells a file backed up only once it was written.
        if (flags.restoreRun && !flags.verifyRun)
            if (auto* behind = dynamic_cast<Core::IWritesBehind*>(into.GetObject())) behind->WriteBehind();
        Core::MReference<Core::IByteStream> to = into->OpenStream(Core::MPathString(targetPath), mode);
        operation_->SetStreams(std::move(from), std::move(to), sourcePath, targetPath);
        skipped_ = false;
        if (keepOld && into->Command(Core::MString(Core::kAwaitsPlaceCommand), targetPath) == Core::MString("1"))
            operation_->KeepOldTarget(into);
        return operation_;
    });
}

Core::MReference<Core::IByteStream> MFileSystemIterator::OpenSourceEntry(const Core::MString& name,
                                                                         const Core::MString& targetPath) {
    try {
        return source_->OpenStream(Core::MPathString(name), operation_->GetSourceMode());
    } catch (const Core::Exception& failure) {
        // An entry of a damaged archive block fails as it opens: the file it
        // would have restored is named, as one that fails part way is.
        const RunFlags& flags = GetRunFlags();
        if (!flags.restoreRun || flags.verifyRun) throw;
        Core::Raise(kNotRestoredCode,
                    "File not restored: " + std::string(targetPath.view()) + ": " + failure.Message());
    }
}
