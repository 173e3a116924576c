/*
 * Walks another file system breadth-first and hands out the entries whose names match. Open splits
 * the path and fetches the walked file system as target_, the one cursor that all other calls
 * share. First resets the queue and the set of listed folders and tests the first entry; when that
 * is no result, Next steps on, opening target_ on each queued folder in turn. GetName, GetSize,
 * GetTimes and GetAttrib read the entry the cursor stands on, so they describe the result of the
 * latest First or Next.
 */
#include "MFSSearch.h"

#include "SearchPath.h"

#include "IO/IFileSystemHandler.h"
#include "IO/MURLString.h"
#include "Object/Exception.h"
#include "Progress/IProgressHandler.h"

#include <atomic>

namespace {

constexpr int kOpenCode = 33510092;
constexpr int kCloseCode = 55121601;
constexpr int kFirstCode = 80580427;
constexpr int kNextCode = 29135469;
constexpr int kGetNameCode = 42963230;
constexpr int kGetSizeCode = 64219024;
constexpr int kGetTimesCode = 48634746;
constexpr int kGetAttribCode = 61345157;
constexpr int kOpenStreamCode = 46374158;
constexpr int kExistsCode = 51837126;
constexpr int kDeleteCode = 34219421;
constexpr int kNotImplementedCode = 74458673;
constexpr int kDepthCutCode = 67402915;

constexpr int kPollEvery = 10;

// The steps of every search of the process; which step polls for
// cancelling is all it decides.
std::atomic<uint32_t> steps{0};

}  // namespace

MFSSearch::MFSSearch() : openPath_(""), relative_("") { SetName("MFSSearch"); }

MFSSearch::~MFSSearch() = default;

int MFSSearch::Open(const Core::MPathString& path, const Core::MString& /*mode*/) {
    return Core::Guarded(kOpenCode, [&] {
        openPath_ = path;
        const SearchPath decoded = DecodeSearchPath(path);
        pattern_ = MaskToPattern(decoded.masks);
        rootUrl_ = decoded.rootUrl;
        relative_ = decoded.relative;
        // IsMatch compiles only while matcher_ is empty, so without this reset names would still
        // be tested against the previous path's masks.
        matcher_.reset();
        if (pattern_.Length() > 0 && rootUrl_.Length() > 0)
            target_ = Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString(rootUrl_ + relative_));
        return 0;
    });
}

void MFSSearch::Close() {
    Core::Guarded(kCloseCode, [&] {
        if (target_.IsValid()) target_->Close();
    });
}

bool MFSSearch::IsMatch() {
    if (relative_.Length() > 0) return true;  // inside a found folder every entry is a result
    // An expression that does not compile leaves matcher_ empty, so every later test tries again
    // and fails again.
    if (!matcher_) matcher_.emplace(pattern_);
    return matcher_->Match(target_->GetName());
}

void MFSSearch::QueueWhenFolder(int depth) {
    if (target_->GetAttrib().Pos('d') == 0) return;
    const Core::MString folder = target_->GetPath().Folder() + target_->GetName();
    // An entry of a folder at depth 256 arrives here with 257 and is cut, so the deepest folder
    // listed lies 255 below the root.
    if (depth > kMaxDepth) {
        Core::LogError(kDepthCutCode, "Search goes no deeper than 256 levels, not into " + std::string(folder.view()));
        return;
    }
    if (listed_.insert(folder).second) queue_.push_back({folder, depth});
}

bool MFSSearch::First() {
    return Core::Guarded(kFirstCode, [&] {
        if (!target_.IsValid()) return false;
        queue_.clear();
        listed_.clear();
        // The starting folder counts as listed, so meeting its path again does not queue it.
        listed_.insert(target_->GetPath());
        depth_ = 1;
        const bool found = target_->First();
        if (found) QueueWhenFolder(depth_ + 1);
        // The first entry is already current and is tested here, because Next steps on before it
        // tests.
        if (IsMatch()) return found;
        return Next();
    });
}

bool MFSSearch::Next() {
    return Core::Guarded(kNextCode, [&] {
        if (!target_.IsValid()) return false;
        Core::MReference<Core::IProgressAction> action =
            Core::GetProgressHandler()->StartAction(Core::MString("Searching"));
        // The action ends on every way out of the walk, a failure included.
        struct EndAction {
            Core::MReference<Core::IProgressAction>& action;
            ~EndAction() {
                Core::GuardedNoThrow(kNextCode, [&] { Core::GetProgressHandler()->EndAction(action); });
            }
        } end{action};
        bool cancelled = false;
        bool found = true;
        // The last result still matches when Next is called; firstPass forces the step away from
        // it.
        for (bool firstPass = true; (firstPass || (found && !IsMatch())) && !cancelled; firstPass = false) {
            found = target_->Next();
            // A queued folder can be empty, so this goes on until one yields an entry or the queue
            // runs out.
            while (!found && !queue_.empty()) {
                const Folder folder = queue_.front();
                queue_.pop_front();
                depth_ = folder.depth;
                target_->Open(Core::MPathString(folder.path), Core::MString(""));
                found = target_->First();
            }
            if (steps.fetch_add(1) % kPollEvery == 0) cancelled = action->IsCancelled();
            // This runs after a cancelling poll too: the entry of that step is passed over, but a
            // folder's contents stay queued for the next call.
            if (found) QueueWhenFolder(depth_ + 1);
        }
        return !cancelled && found;
    });
}

Core::MString MFSSearch::GetName() {
    return Core::Guarded(kGetNameCode, [&] {
        if (!target_.IsValid()) return Core::MString("");
        if (relative_.Length() > 0) return target_->GetName();
        return ResultName(target_->GetName(), target_->GetPath());
    });
}

Core::MPathString MFSSearch::GetPath() { return openPath_; }

bool MFSSearch::Exists(const Core::MPathString& path) {
    return Core::Guarded(kExistsCode, [&] {
        // Without a target the path has to be a whole search path; if it lacks masks or a root
        // URL, target_ stays null and its use below raises.
        if (!target_.IsValid()) Open(path, Core::MString(""));
        return target_->Exists(ResultPath(path));
    });
}

int64_t MFSSearch::GetSize() {
    return Core::Guarded(kGetSizeCode, [&] { return target_.IsValid() ? target_->GetSize() : int64_t{0}; });
}

void MFSSearch::GetTimes(Core::MFileTime& creation, Core::MFileTime& lastAccess, Core::MFileTime& lastWrite) {
    Core::Guarded(kGetTimesCode, [&] {
        // Without a target the caller's three times are left as they were.
        if (target_.IsValid()) target_->GetTimes(creation, lastAccess, lastWrite);
    });
}

Core::MString MFSSearch::GetAttrib() {
    return Core::Guarded(kGetAttribCode, [&] { return target_.IsValid() ? target_->GetAttrib() : Core::MString(""); });
}

Core::MReference<Core::IByteStream> MFSSearch::OpenStream(const Core::MPathString& path, const Core::MString& mode) {
    return Core::Guarded(kOpenStreamCode, [&] {
        if (!target_.IsValid()) Open(path, Core::MString(""));
        return target_->OpenStream(ResultPath(path), mode);
    });
}

int MFSSearch::Delete(const Core::MPathString& /*path*/) {
    return Core::Guarded(kDeleteCode, []() -> int { Core::Raise(kNotImplementedCode, "Not implemented"); });
}
