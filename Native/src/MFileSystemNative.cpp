/*
 * Lists folders and drives, opens streams over files, and keeps new content apart from its final
 * name until a command puts it in place. Open notes the folder, First starts a FolderSearch, Next
 * moves it on and the getters read the current entry. OpenStream chooses among split archive,
 * replacement, read-ahead entry and plain file; replacements_ holds what waits for Command to
 * place or discard. While writeBehind_ is set, gathered bytes go to writers_, refused files are
 * rewritten by TakeBack, and failures wait in writeFailures_. lastMissing_ and madeFolders_ save
 * look-ups and must be kept in step with what is made or deleted.
 */
#include "MFileSystemNative.h"

#include "BypassSecurityClass.h"
#include "ConfinedPath.h"
#include "FileReplacement.h"
#include "FileSystemSpace.h"
#include "MFileNative.h"
#include "MFileSpan.h"
#include "MFileWrittenBehind.h"
#include "WinFileAPIWrapper.h"

#include "IO/FileAttributes.h"
#include "IO/OpenMode.h"
#include "IO/PathWithReplacement.h"
#include "Object/Exception.h"
#include "Platform/FileIO.h"
#include "Platform/System.h"

#include <fcntl.h>
#include <glob.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace {

// kCloseCode serves both Close and the destructor.
constexpr int kConstructorCode = 24582697;
constexpr int kOpenCode = 31494730;
constexpr int kCloseCode = 55029735;
constexpr int kFirstCode = 20314114;
constexpr int kNextCode = 11177520;
constexpr int kEndCode = 12926130;
constexpr int kOpenStreamCode = 17696702;
constexpr int kExistsAbsoluteCode = 47677355;
constexpr int kExistsCode = 52742565;
constexpr int kDeleteCode = 77193632;
constexpr int kCommandCode = 63150824;

// A write that would go through a symbolic link below the confined folder.
[[noreturn]] void RaiseLinkInWay(const std::string& link) {
    Core::RaiseWithSystemText(36150274, "Symbolic link in the way: " + link, ELOOP);
}

bool HasWildcards(std::string_view path) { return path.find_first_of("*?[") != std::string_view::npos; }

// Patterns of PATH_MAX bytes or more count as unmatched without a search. glob reports "no match"
// as an error, so that and a real failure both answer false.
bool AnythingMatches(const std::string& pattern) {
    if (pattern.size() >= PATH_MAX) return false;
    glob_t found{};
    const bool matched = ::glob(pattern.c_str(), GLOB_NOSORT, nullptr, &found) == 0 && found.gl_pathc > 0;
    ::globfree(&found);
    return matched;
}

// A folder that the system's web cache uses lists as empty.
bool IsBrowserCache(const Core::MString& folder) {
    // Pos counts from 1 and answers 0 for no match, so the name may stand anywhere in the path, in
    // whatever case.
    return folder.LowerCase().Pos(Core::MString("/temporary internet files")) > 0;
}

// Opens a search of folder, with the backup capabilities where they were
// granted, and once more after asking for them when access is refused.
// What cannot be read is left out of the listing, and noted in leftOut.
std::unique_ptr<FolderSearch> StartSearch(const Core::MPathString& folder, std::vector<std::string>& leftOut,
                                          Core::WorkerThreads* lookers, Core::IReadsAhead::Files readAhead) {
    BypassSecurityClass& privileges = BypassSecurityClass::GetInstance();
    const bool backup = privileges.IsGranted() && privileges.ApplyToThisThread();
    auto search = std::make_unique<FolderSearch>(folder, &leftOut, lookers, readAhead);
    // errno still comes from the search just made; a call put in between could overwrite it. The
    // second try is spared when the first ran with the capabilities already.
    if (!search->Valid() && (errno == EACCES || errno == EPERM) && !backup) {
        privileges.Enable();
        if (privileges.IsGranted() && privileges.ApplyToThisThread())
            search = std::make_unique<FolderSearch>(folder, &leftOut, lookers, readAhead);
    }
    // A folder that is missing, or is no folder, is not noted as left out. Callers get null in
    // either case, and the errno text has to be taken before the search is destroyed.
    if (!search->Valid()) {
        if (errno != ENOENT && errno != ENOTDIR)
            leftOut.push_back("unreadable (" + Core::Platform::SystemErrorText(errno) + "): " + std::string(folder.view()));
        search.reset();
    }
    return search;
}

// The part size that CAIRNSTOW_TEST_PART_SIZE sets; 0 when it is not set.
int64_t TestPartSize() {
    const char* text = std::getenv("CAIRNSTOW_TEST_PART_SIZE");
    return text ? Core::MString(text).ToIntDef(0) : 0;
}

}  // namespace

MFileSystemNative::MFileSystemNative() {
    Core::Guarded(kConstructorCode, [] {});
}

MFileSystemNative::~MFileSystemNative() {
    Core::GuardedNoThrow(kCloseCode, [&] {
        Close();
        // Whoever wrote them went without asking how they fared.
        for (const Failure& failure : TakeWriteFailures(true)) Core::LogError(kCloseCode, failure.message);
        // What was not put in place by now is dropped, so the files under the final names stay as
        // they were. This has to follow the wait for the writers, because TakeBack adds and erases
        // entries of replacements_.
        for (auto& [path, replacement] : replacements_) Discard(replacement);
    });
}

// Drive keys are answered from the entry at driveIndex_ while the drive list is open, the others
// from the current folder. An unknown key, or no current folder, gives an empty string.
Core::MString MFileSystemNative::GetValue(const Core::MString& key) {
    if (InDriveList() && driveIndex_ >= 0 && driveIndex_ < drives_->Count()) {
        if (key == Core::MString("type")) return Core::MString(drives_->At(driveIndex_).kind.c_str());
        if (key == Core::MString("label")) return Core::MString(drives_->At(driveIndex_).label.c_str());
    }
    if (currentFolder_.Length() == 0) return Core::MString("");
    const std::string folder(currentFolder_.view());
    if (key == Core::MString("free_space")) {
        const int64_t free = FreeSpaceAt(folder);
        // A size that cannot be found out gives an empty string, which keeps it apart from "0" on
        // a full disk.
        return free < 0 ? Core::MString("") : Core::MString(static_cast<long long>(free));
    }
    if (key == Core::MString("max_file_size")) return Core::MString(static_cast<long long>(LargestFileAt(folder)));
    return Core::MString("");
}

// Answers 0 when the folder is taken and -1 for a file. Whether the folder exists is not asked
// here; First finds out.
int MFileSystemNative::Open(const Core::MPathString& folder, const Core::MString& mode) {
    return Core::Guarded(kOpenCode, [&] {
        Close();
        TakeBackWritten(true);  // a listing shows the files written behind
        // A file is not listed, and the listing prepared before stays as it was.
        if (WinFileAPIWrapper::FileExists(folder)) return -1;
        openedPath_ = folder;
        currentFolder_ = folder.Folder();
        // The attribute bits that an entry needs to be listed; with no bits set SkipFiltered lets
        // every entry through.
        mask_ = Core::AttribBits(mode);
        // An empty path asks for the list of drives, which is fetched once and kept for later
        // Opens.
        driveListMode_ = folder.Length() == 0;
        if (driveListMode_) {
            if (!drives_.IsValid()) drives_ = FileDrives::Shared();
            driveIndex_ = 0;
        }
        return 0;
    });
}

// Ends the search but keeps openedPath_ and currentFolder_, so First can start over and names
// without a slash still find their folder.
void MFileSystemNative::Close() {
    Core::Guarded(kCloseCode, [&] {
        search_.reset();
        hasEntry_ = false;
    });
}

// An entry needs all the bits of mask_: with mask 6, attributes 7 pass (7 & 6 is 6) and 4 are
// skipped (4 & 6 is 4). The outcome goes into hasEntry_, which the getters ask before they touch
// search_.
bool MFileSystemNative::SkipFiltered(bool found) {
    while (found && (search_->Attributes() & mask_) != mask_) found = search_->Next();
    hasEntry_ = found;
    return found;
}

bool MFileSystemNative::First() {
    return Core::Guarded(kFirstCode, [&] {
        if (IsBrowserCache(currentFolder_)) return false;
        if (InDriveList()) {
            driveIndex_ = 0;
            return drives_->Count() > 0;
        }
        // Drops a search still running, so that a second First begins at the first entry again.
        Close();
        if (openedPath_.Length() == 0) return false;  // nothing opened yet
        // The helper threads are made at the first listing and kept for the next ones. When that
        // fails lookers_ stays null, and the next First tries again.
        if (!lookers_) {
            try {
                lookers_ = FolderSearch::MakeLookers();
            } catch (const std::system_error&) {
                // No thread to be had: the listing looks at its entries itself.
            }
        }
        // leftOut_ gathers over several listings until the take-left-out command empties it.
        search_ = StartSearch(openedPath_, leftOut_, lookers_.get(), readAhead_);
        if (!search_) return false;
        return SkipFiltered(search_->Next());
    });
}

bool MFileSystemNative::Next() {
    return Core::Guarded(kNextCode, [&] {
        // The index moves before the comparison: of three drives, index 1 becomes 2 and answers
        // true, then 3 and answers false. GetName gives an empty string for an index at the count.
        if (InDriveList()) return drives_->Count() > ++driveIndex_;
        if (!search_) Core::RaiseWithSystemText(18392792, "First not called", 0);
        return SkipFiltered(search_->Next());
    });
}

bool MFileSystemNative::End() {
    return Core::Guarded(kEndCode, [&] { return !search_ || !hasEntry_; });
}

Core::MString MFileSystemNative::GetName() {
    if (InDriveList())
        return driveIndex_ >= 0 && driveIndex_ < drives_->Count() ? Core::MString(drives_->At(driveIndex_).name.c_str())
                                                                   : Core::MString("");
    return hasEntry_ ? Core::MString(search_->Name().c_str()) : Core::MString("");
}

Core::MPathString MFileSystemNative::GetPath() { return InDriveList() ? Core::MPathString("") : openedPath_; }

int64_t MFileSystemNative::GetSize() { return !InDriveList() && hasEntry_ ? search_->Size() : 0; }

// Without a current entry, and in the drive list, the outputs keep what they held.
void MFileSystemNative::GetTimes(Core::MFileTime& creation, Core::MFileTime& lastAccess, Core::MFileTime& lastWrite) {
    if (!InDriveList() && hasEntry_) search_->Times(&creation.time, &lastAccess.time, &lastWrite.time);
}

Core::MString MFileSystemNative::GetAttrib() {
    if (InDriveList()) return Core::MString("d");
    return hasEntry_ ? Core::AttribLetters(search_->Attributes()) : Core::MString("");
}

// Looks for the letters at any place, not just at the end, so "a.cwa.002" names an archive as
// well.
bool MFileSystemNative::NamesArchive(const Core::MPathString& path) { return path.Pos(Core::MString(".cwa")) > 0; }

// Answers 0 for one plain file, or the part size of an MFileSpan. Writing goes by the largest file
// that the folder's file system takes, reading by whether a second part lies there.
int64_t MFileSystemNative::SplitPartSize(const Core::MPathString& path, const Core::MString& mode) {
    if (!NamesArchive(path)) return 0;
    const Core::OpenMode letters(mode);
    if (letters.write) {
        // A positive test size goes before the look at the disk, so it splits archives on a file
        // system that would take them whole.
        if (const int64_t testSize = TestPartSize(); testSize > 0) return testSize;
        const std::string folder(path.Parent().view());
        const int64_t largest = LargestFileAt(folder.empty() ? std::string(".") : folder);
        // A limit of 0 or less counts as no answer, and the archive stays one file.
        return largest > 0 && largest < kSplitBelow && !IsOnCd(folder) ? kPartSize : 0;
    }
    // For reading, the value just has to be above 0: MFileSpan uses its part size when it appends,
    // while the sizes of stored parts come from the files.
    if (letters.read && WinFileAPIWrapper::FileExists(MFileSpan::PartName(path, 2))) return kPartSize;
    return 0;
}

Core::MReference<Core::IByteStream> MFileSystemNative::OpenStream(const Core::MPathString& given,
                                                                  const Core::MString& mode) {
    return Core::Guarded(kOpenStreamCode, [&]() -> Core::MReference<Core::IByteStream> {
        // A bare name belongs to the current folder. The join puts no slash between, so
        // currentFolder_ has to bring its own.
        const Core::MPathString path =
            given.Pos('/') == 0 && currentFolder_.Length() > 0 ? Core::MPathString(currentFolder_ + given) : given;
        // Bytes for this path may still be with the writers; an open before they are done would
        // find an older file or none.
        AwaitWritesTo(path.view());
        // Taken before the clearing, and before ExistsAbsolute(parent) below can note another
        // path. The knowledge serves one open: the one right after the look-up that found the file
        // missing.
        const bool knownMissing = path.view() == lastMissing_;
        lastMissing_.clear();
        const bool confined = ConfinedPath(confinedRoot_, path.view()).Below();
        // Read once: a restore opens one stream per file.
        const Core::OpenMode access(mode);
        // Below a confined root no folder is made here; the make-folder command does that, walking
        // down with ConfinedPath.
        if (access.create && !confined) {
            const Core::MPathString parent = path.Parent();
            if (parent.Length() > 0 && !ExistsAbsolute(parent) && !WinFileAPIWrapper::ForceDirectories(parent))
                Core::RaiseWithSystemText(70034384, "Create Dir failed: " + std::string(parent.view()), errno);
            lastMissing_.clear();  // made now
        }
        // Tries the ways in a fixed order and returns with the first that fits. Split archives
        // come before replacements, so they are not written apart from their name.
        const auto open = [&]() -> Core::MReference<Core::IByteStream> {
            // An exclusive open fails on a name that exists, so a temporary that a killed run left
            // has to go first.
            if (access.FailsIfExists()) RemoveLeftArchiveTemporaries(path, confined);
            if (const int64_t partSize = SplitPartSize(path, mode); partSize > 0)
                return Core::MReference<Core::IByteStream>(new MFileSpan(path, mode, partSize));
            // A new archive written whole over a split one: the old parts would
            // be read as its continuation.
            if (access.replace && NamesArchive(path)) MFileSpan::RemoveLaterParts(path);
            // Such a mode writes apart from the name and waits for the put-in-place command. An
            // invalid reference comes back for an entry that is no regular file, which is then
            // opened in place below.
            const bool keeping = access.keep && access.replace;
            if (keeping) {
                RemoveLeftReplacementsOnce(path, confined);
                if (auto replacement = OpenReplacement(path, mode, access, confined, knownMissing); replacement.IsValid())
                    return replacement;
            }
            // An entry of the listed folder is opened relative to it.
            const bool listed = !confined && search_ && given.Length() > 0 && given.Pos('/') == 0 &&
                                currentFolder_.Length() > 0 && !access.write && !access.create && !access.replace;
            // MFileNative takes a bare pointer to the name, so the text needs a local that
            // outlives the constructor call.
            const std::string name = listed ? std::string(given.view()) : std::string();
            // The current entry read ahead serves a plain read.
            if (listed && hasEntry_ && search_->Name() == name && access.read && !access.append &&
                !access.deleteOnClose && !access.CreatesFolder())
                if (std::optional<FolderSearch::ReadAhead> read = search_->TakeReadAhead())
                    return Core::MReference<Core::IByteStream>(new MFileNative(path, mode, std::move(*read)));
            MFileNative* opened = nullptr;
            if (confined)
                opened = new MFileNative(path, mode, confinedRoot_);
            else if (listed)
                opened = new MFileNative(path, mode, search_->Descriptor(), name.c_str());
            else
                opened = new MFileNative(path, mode);
            // The reference owns the stream before the checks, so it is released when one of them
            // raises.
            Core::MReference<MFileNative> file(opened);
            if (!file->LinkInWay().empty()) RaiseLinkInWay(file->LinkInWay());
            if (!file->IsValid())
                Core::RaiseWithSystemText(19823741,
                                          "Unable to open file (" + std::string(mode.view()) + "): '" +
                                              std::string(path.view()) + "'",
                                          file->OpenError());
            return file;
        };
        // madeFolders_ is told after the open has succeeded; one that raises leaves it unchanged.
        Core::MReference<Core::IByteStream> opened = open();
        // Named in a folder made meanwhile.
        if (writeBehind_ && (access.write || access.create || access.replace)) madeFolders_.Made(path.view());
        return opened;
    });
}

// Starts new content for path in one of three forms: gathered in memory for the writers, in a file
// without a name, or in a file beside the old one. Each leaves an entry in replacements_ under
// path, which Command later places or discards. An invalid reference means that path is no regular
// file and nothing was recorded.
Core::MReference<Core::IByteStream> MFileSystemNative::OpenReplacement(const Core::MPathString& path,
                                                                       const Core::MString& mode,
                                                                       const Core::OpenMode& letters, bool confined,
                                                                       bool knownMissing) {
    const std::string old(path.view());
    struct stat state {};
    // A missing file is written apart from its name too, so that nothing cut
    // short ever stands under it. One that comes meanwhile is replaced whole
    // as it is put in place.
    const bool missing = knownMissing || (::lstat(old.c_str(), &state) != 0 && errno == ENOENT);
    // lstat does not follow links, so a link to a file ends here too. So does a look-up that
    // failed for a reason other than ENOENT, as state is then still zero.
    if (!missing && !S_ISREG(state.st_mode)) return {};
    // A new file of a name of its own, never one that is there already.
    Core::MString newMode = Core::MString("cw-") + letters.attribLetters;
    if (letters.flagLetters.Length() > 0) newMode = newMode + Core::MString("-") + letters.flagLetters;
    const std::string root = confined ? confinedRoot_ : std::string();
    // A second open of the same path gives up the first one's content, or its file would be left
    // behind once the entry is overwritten.
    if (const auto earlier = replacements_.find(old); earlier != replacements_.end()) {
        Discard(earlier->second);
        replacements_.erase(earlier);
    }
    // A file not there yet is written without a name where the file system
    // allows, and named once whole; else beside its name, as a replaced one.
    if (missing && letters.flagLetters.Length() == 0 && writeBehind_ && !writingNow_ && CanLinkUnnamedFiles()) {
        // No file is made yet: the stream and the entry share this object, and HandOver takes the
        // bytes from it later. The fallback passed along opens the path through OpenStreamNow,
        // whose writingNow_ keeps that open from being gathered in its turn.
        auto file = std::make_shared<FileWriters::File>();
        file->path = old;
        file->confinedRoot = root;
        file->mode = MFileNative::CreateModeOf(letters);
        file->openMode = std::string(mode.view());
        replacements_[old] = Replacement{{}, root, {}, file};
        return Core::MReference<Core::IByteStream>(new MFileWrittenBehind(file, [this, path, mode] {
            return Core::MReference<Core::IFile>(OpenStreamNow(path, mode));
        }));
    }
    if (missing && letters.flagLetters.Length() == 0) {
        // A negative answer leads on to a file beside the name.
        const int unnamed = OpenUnnamedReplacement(old, MFileNative::CreateModeOf(letters), root);
        if (unnamed >= 0) {
            Replacement& replacement = replacements_[old];
            replacement.confinedRoot = root;
            // A file without a name vanishes with its last descriptor. The stream closes its own,
            // so this duplicate keeps the content alive until it is put in place or discarded.
            replacement.unnamed = Core::Platform::FileDescriptor(::dup(unnamed));
            if (replacement.unnamed.IsOpen())
                return Core::MReference<Core::IByteStream>(new MFileNative(path, newMode, MFileNative::Opened{unnamed}));
            ::close(unnamed);
            replacements_.erase(old);
        }
    }
    for (int attempt = 0;; ++attempt) {
        const std::string beside = ReplacementNameBeside(old);
        const Core::MPathString besidePath(beside.c_str());
        Core::MReference<MFileNative> file(confined ? new MFileNative(besidePath, newMode, root)
                                                    : new MFileNative(besidePath, newMode));
        if (!file->LinkInWay().empty()) RaiseLinkInWay(file->LinkInWay());
        // A name that is taken leads to a new one: attempts 0 to 9 may repeat and attempt 10 is
        // the last, eleven in all. Other errors raise at once.
        if (!file->IsValid() && file->OpenError() == EEXIST && attempt < 10) continue;
        if (!file->IsValid())
            Core::RaiseWithSystemText(19823741,
                                      "Unable to open file (" + std::string(mode.view()) + "): '" + old + "'",
                                      file->OpenError());
        // The new file takes owner and mode from the one it is to replace; for a missing file
        // there is nothing to copy.
        if (!missing) file->TakeAccessOf(state);
        file->MarkUntilClosed(kReplacementMark);
        // Recorded after the open has succeeded, so a failed open leaves no entry to place.
        replacements_[old] = Replacement{beside, root, {}, {}};
        return file;
    }
}

Core::MReference<Core::IByteStream> MFileSystemNative::OpenStreamNow(const Core::MPathString& path,
                                                                     const Core::MString& mode) {
    // Holds for this one open and is reset on both ways out; left set, it would keep later files
    // from being written behind.
    writingNow_ = true;
    try {
        Core::MReference<Core::IByteStream> opened = OpenStream(path, mode);
        writingNow_ = false;
        return opened;
    } catch (...) {
        writingNow_ = false;
        throw;
    }
}

void MFileSystemNative::HandOver(Replacement& replacement) {
    FileWriters::File& gathered = *replacement.behind;
    gathered.handedOver = true;
    // The bytes move into an object of their own, because the stream may still hold the gathered
    // one.
    auto file = std::make_unique<FileWriters::File>();
    file->path = gathered.path;
    file->confinedRoot = gathered.confinedRoot;
    file->mode = gathered.mode;
    file->openMode = gathered.openMode;
    file->bytes = std::move(gathered.bytes);
    if (!writers_) {
        try {
            // One to four writers: hardware_concurrency may answer 0, which becomes 1, and 16
            // becomes 4.
            writers_ = std::make_unique<FileWriters>(std::clamp(int(std::thread::hardware_concurrency()), 1, 4));
        } catch (const std::system_error&) {
            // No thread to be had: this file and the ones after it are written here.
            writeBehind_ = false;
            file->refused = true;
            TakeBack(std::move(file));
            return;
        }
    }
    while (writers_->Full()) TakeBack(writers_->TakeBack(true));
    // The loop before this takes files back until there is room, and rewrites here those that the
    // writers refused.
    writers_->HandOver(std::move(file));
}

void MFileSystemNative::TakeBack(std::unique_ptr<FileWriters::File> file) {
    if (!file->refused) return;
    // Written the ordinary way, below the root it was opened under, so that
    // it fails, if it does, as it would have at once.
    const std::string confinedBefore = std::exchange(confinedRoot_, file->confinedRoot);
    const Core::MPathString path(Core::MString(file->path.c_str()));
    try {
        // Opens with the mode first asked for. This may make a new entry in replacements_, which
        // has to be put in place here, since no command will follow for it.
        Core::MReference<Core::IByteStream> stream = OpenStreamNow(path, Core::MString(file->openMode.c_str()));
        WriteWhole(*stream, file->bytes);
        stream->Close();
        // An open that found something else there wrote in place, as it would have at once.
        if (const auto kept = replacements_.find(file->path); kept != replacements_.end()) {
            if (!PutInPlace(kept->first, kept->second))
                Core::RaiseWithSystemText(Core::kNotReplacedCode, "Unable to replace: " + file->path, errno);
            replacements_.erase(kept);
        }
    } catch (const Core::Exception& failure) {
        // Nothing half written may stay waiting under this path, and madeFolders_ must stop
        // counting the file as there.
        if (const auto kept = replacements_.find(file->path); kept != replacements_.end()) {
            Discard(kept->second);
            replacements_.erase(kept);
        }
        madeFolders_.Forget(file->path);
        // The call that wrote these bytes has long returned, so the failure is kept for
        // TakeWriteFailures instead of being raised into an unrelated call.
        writeFailures_.push_back(Failure{Core::MString(file->path.c_str()), failure.Message()});
    }
    confinedRoot_ = confinedBefore;
}

void MFileSystemNative::AwaitWritesTo(std::string_view path) {
    // The cheap tests come first, as this runs on each open and look-up. Once the path is among
    // the files held, the wait covers the others too.
    if (!writers_ || writers_->Idle() || !writers_->Holds(std::string(path))) return;
    TakeBackWritten(true);
}

void MFileSystemNative::TakeBackWritten(bool wait) {
    if (!writers_) return;
    while (std::unique_ptr<FileWriters::File> file = writers_->TakeBack(wait)) TakeBack(std::move(file));
}

// Hands out the failures gathered so far and empties the list, so each is reported once. With wait
// it also ends writing behind.
std::vector<Core::IWritesBehind::Failure> MFileSystemNative::TakeWriteFailures(bool wait) {
    TakeBackWritten(wait);
    if (wait) {
        // Settled: from here on others may write too, until asked again.
        madeFolders_.Clear();
        writeBehind_ = false;
    }
    return std::exchange(writeFailures_, {});
}

// On false the entry is still intact, so the caller can try again or discard it. Gathered files do
// not come here: Command hands them to the writers instead.
bool MFileSystemNative::PutInPlace(const std::string& path, Replacement& replacement) {
    if (!replacement.unnamed.IsOpen()) return PutFileInPlace(replacement.beside, path, replacement.confinedRoot);
    if (!PutUnnamedInPlace(replacement.unnamed.Get(), path, replacement.confinedRoot)) return false;
    // The file has a name now and no longer needs the descriptor to stay alive.
    replacement.unnamed.Close();
    return true;
}

// Leaves the entry itself in replacements_; callers erase it, and the destructor calls this while
// walking over the map.
void MFileSystemNative::Discard(Replacement& replacement) {
    // A file to be written behind was not made yet: its bytes go with its
    // stream. One without a name goes with its last descriptor.
    if (replacement.behind) return;
    if (replacement.unnamed.IsOpen())
        replacement.unnamed.Close();
    else
        DiscardFile(replacement.beside, replacement.confinedRoot);
}

// The answer may be a descriptor that is not open, which both callers test before they use it.
Core::Platform::FileDescriptor MFileSystemNative::OpenFolderOf(const Core::MPathString& path, bool confined) const {
    const std::string folder(path.Parent().view());
    // Below a confined root the folder is reached without following a link;
    // the root itself as the system reaches it.
    ConfinedPath at(confined ? confinedRoot_ : std::string(), folder);
    return Core::Platform::FileDescriptor(at.Below() ? at.OpenFolder(false)
                                                     : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

void MFileSystemNative::RemoveLeftReplacementsOnce(const Core::MPathString& path, bool confined) {
    const std::string folder(path.Parent().view());
    // The insertion is the test: second is false for a folder seen before. A folder that then
    // fails to open is not tried again either.
    if (folder.empty() || !sweptFolders_.insert(folder).second) return;
    const Core::Platform::FileDescriptor open(OpenFolderOf(path, confined));
    if (open.IsOpen()) RemoveLeftReplacements(open.Get());
}

void MFileSystemNative::RemoveLeftArchiveTemporaries(const Core::MPathString& path, bool confined) {
    // Kept in a local because archive may be a view into its text.
    const Core::MPathString file = path.File();
    const std::string_view archive = ArchiveOfTemporary(file.view());
    if (archive.empty() || path.Parent().Length() == 0) return;
    const Core::Platform::FileDescriptor open(OpenFolderOf(path, confined));
    // The leading :: picks the free function; without it the name would mean this method.
    if (open.IsOpen()) ::RemoveLeftArchiveTemporaries(open.Get(), archive);
}

// Takes an exclusive flock on the folder that holds path, waiting while another holder has it. The
// lock is advisory and lasts as long as heldPlace_ stays open. "/a/b" locks "/a", "/a" locks "/",
// and "b" locks the working folder.
void MFileSystemNative::HoldPlace(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    heldPlace_ = Core::Platform::FileDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!heldPlace_.IsOpen())
        Core::RaiseWithSystemText(70034385, "Unable to hold the place in " + folder, errno);
    // Another run's step in this folder is short: a look, a rename, a look.
    while (::flock(heldPlace_.Get(), LOCK_EX) != 0)
        if (errno != EINTR) Core::RaiseWithSystemText(70034386, "Unable to hold the place in " + folder, errno);
}

// Answers "1" or an empty string, except for the lines of the take-left-out command. Raises when a
// folder cannot be made or a place cannot be held.
Core::MString MFileSystemNative::Command(const Core::MString& command, const Core::MString& argument) {
    return Core::Guarded(kCommandCode, [&] {
        // Asked after every entry of a walk: answered before any path is made.
        if (command == Core::MString(Core::kTakeLeftOutCommand)) {
            if (leftOut_.empty()) return Core::MString("");
            std::string lines;
            // The zero byte ends each line because a path may hold a newline: "a" and "b" become
            // four bytes. The string_view below carries the length, so the text is not cut at the
            // first zero.
            for (const std::string& line : leftOut_) lines += line + '\0';
            leftOut_.clear();
            return Core::MString(std::string_view(lines));
        }
        // A path and a zero byte before a name of the replacement's own
        // (Core::PathWithReplacement); any other byte belongs to the path.
        const std::string_view text = argument.view();
        // "dir/f", a zero byte and "x" give the path "dir/f" and the name "x". Without a zero byte
        // the whole argument is the path and named stays empty.
        const size_t zero = text.find('\0');
        const Core::MString named(zero == std::string_view::npos ? std::string_view() : text.substr(zero + 1));
        const Core::MPathString given(Core::MString(text.substr(0, zero)));
        const Core::MPathString path =
            given.Pos('/') == 0 && currentFolder_.Length() > 0 ? Core::MPathString(currentFolder_ + given) : given;
        const auto kept = replacements_.find(std::string(path.view()));
        // What a command makes or removes is looked at again.
        if (command != Core::MString(Core::kConfineWritesCommand) && command != Core::MString(Core::kAwaitsPlaceCommand))
            lastMissing_.clear();
        if (command == Core::MString(Core::kHoldPlaceCommand)) {
            HoldPlace(std::string(path.view()));
            return Core::MString("");
        }
        if (command == Core::MString(Core::kReleasePlaceCommand)) {
            // Closing the folder's descriptor gives the lock back.
            heldPlace_ = Core::Platform::FileDescriptor();
            return Core::MString("");
        }
        if (command == Core::MString(Core::kAwaitsPlaceCommand))
            return Core::MString(kept != replacements_.end() ? "1" : "");
        // With a name in the argument replacements_ is not consulted, so the replacement need not
        // have been opened by this object.
        if (command == Core::MString(Core::kPutInPlaceCommand) && named.Length() > 0)
            return Core::MString(PutReplacementInPlace(path, named) ? "1" : "");
        if (command == Core::MString(Core::kDiscardReplacementCommand) && named.Length() > 0) {
            DiscardReplacement(path, named);
            return Core::MString("");
        }
        if (command == Core::MString(Core::kPutInPlaceCommand)) {
            if (kept == replacements_.end()) return Core::MString(PutReplacementInPlace(path) ? "1" : "");
            if (kept->second.behind) {
                HandOver(kept->second);
                replacements_.erase(kept);
                return Core::MString("1");
            }
            // The entry goes after success alone; a failed attempt leaves it for another try or a
            // discard.
            if (!PutInPlace(kept->first, kept->second)) return Core::MString("");
            replacements_.erase(kept);
            return Core::MString("1");
        }
        if (command == Core::MString(Core::kDiscardReplacementCommand)) {
            if (kept == replacements_.end()) {
                DiscardReplacement(path);
            } else {
                Discard(kept->second);
                replacements_.erase(kept);
            }
            return Core::MString("");
        }
        if (command == Core::MString(Core::kConfineWritesCommand)) {
            // Emptiness is asked of the argument, not of path: an empty argument joined to the
            // current folder would confine writes to that folder instead of lifting the limit.
            confinedRoot_ = argument.Length() > 0 ? std::string(path.view()) : std::string();
            return Core::MString("");
        }
        // A command not known here answers with an empty string and raises nothing.
        if (command != Core::MString(Core::kMakeFolderCommand)) return Core::MString("");
        if (ConfinedPath at(confinedRoot_, path.view()); at.Below()) {
            const Core::Platform::FileDescriptor folder(at.OpenFolder(true));
            // The link is asked for before the descriptor, so that the error names it rather than
            // a folder that could not be made.
            if (!at.LinkInWay().empty()) RaiseLinkInWay(at.LinkInWay());
            if (!folder.IsOpen())
                Core::RaiseWithSystemText(70034384, "Create Dir failed: " + std::string(path.view()), errno);
            if (writeBehind_) madeFolders_.Made(path.view());
            return Core::MString("");
        }
        if (!WinFileAPIWrapper::ForceDirectories(path))
            Core::RaiseWithSystemText(70034384, "Create Dir failed: " + std::string(path.view()), errno);
        if (writeBehind_) madeFolders_.Made(path.view());
        return Core::MString("");
    });
}

// Answers from madeFolders_ where that knows the path, else from the disk after the writers are
// done with it. Each "missing" is noted in lastMissing_, so the open that follows can skip its own
// look.
bool MFileSystemNative::ExistsAbsolute(const Core::MPathString& path) {
    return Core::Guarded(kExistsAbsoluteCode, [&] {
        const bool wildcards = HasWildcards(path.view());
        // A pattern stands for many names, so madeFolders_ cannot answer it. An empty optional
        // means it does not know the path either.
        if (writeBehind_ && !wildcards)
            if (const std::optional<bool> held = madeFolders_.Holds(path.view())) {
                if (!*held) lastMissing_.assign(path.view());
                return *held;
            }
        AwaitWritesTo(path.view());
        struct stat state {};
        bool followed = false;
        if (WinFileAPIWrapper::EntryState(path, state, followed)) return true;
        // A restore asks before it opens each file: the open needs no second look.
        if (errno == ENOENT) {
            lastMissing_.assign(path.view());
            if (writeBehind_) madeFolders_.FoundMissing(path.view());
        }
        // The path was tried as a literal name first, so a file really called "a*" is found
        // without a pattern search.
        return wildcards && AnythingMatches(std::string(path.view()));
    });
}

// Gives the path back unchanged when nothing is there, so that Delete can name it in its error.
Core::MPathString MFileSystemNative::Resolve(const Core::MPathString& path) {
    return ExistingPlace(path).value_or(path);
}

// A relative path is tried as it stands first, then below the current folder: "x" before "/a/x"
// when that folder is "/a/". A path with a leading slash gets no second try.
std::optional<Core::MPathString> MFileSystemNative::ExistingPlace(const Core::MPathString& path) {
    if (ExistsAbsolute(path)) return path;
    if (path.Pos('/') == 1 || currentFolder_.Length() == 0) return std::nullopt;
    const Core::MPathString joined(currentFolder_ + path);
    if (ExistsAbsolute(joined)) return joined;
    return std::nullopt;
}

bool MFileSystemNative::Exists(const Core::MPathString& path) {
    return Core::Guarded(kExistsCode, [&] { return ExistingPlace(path).has_value(); });
}

int MFileSystemNative::Delete(const Core::MPathString& given) {
    return Core::Guarded(kDeleteCode, [&] {
        lastMissing_.clear();
        const Core::MPathString path = Resolve(given);
        AwaitWritesTo(path.view());
        // Asked after the wait for the writers, since a file written behind may have arrived or
        // failed meanwhile.
        if (!Exists(path)) Core::RaiseWithSystemText(37853356, "File does not exist: " + std::string(path.view()), 0);
        struct stat state {};
        bool followed = false;
        WinFileAPIWrapper::EntryState(path, state, followed);
        bool removed;
        if (S_ISDIR(state.st_mode)) {
            removed = false;  // files only: a folder stays, empty or not
            // Set by hand, as no system call failed here and the error raised below takes its
            // reason from errno.
            errno = EISDIR;
        } else if (!S_ISLNK(state.st_mode) && (state.st_mode & S_IWUSR) == 0) {
            // The owner's write bit decides. Links are exempt from this test, as their own mode
            // says nothing about the file.
            removed = false;  // read-only files stay, as on the drives of other systems
            errno = EACCES;
        } else {
            removed = WinFileAPIWrapper::DeleteFile(path);
        }
        if (!removed) Core::RaiseWithSystemText(85316094, "Delete failed: " + std::string(path.view()), errno);
        // Otherwise ExistsAbsolute could go on answering from madeFolders_ that the file is there.
        madeFolders_.Forget(path.view());
        return 0;
    });
}
