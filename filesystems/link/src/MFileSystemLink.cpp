/*
 * Turns a path into either a position in the process's shared link catalogue or an open target
 * file system, and sends each listing call to the one that applies. OpenPath makes that choice and
 * sets the flags the other methods read, so an Open comes before any listing. The catalogue has a
 * single position for all instances; each instance therefore keeps its own path and entry number
 * and moves the catalogue back there, under the lock, before it reads. OpenStream and
 * ExistsAbsolute go through OpenPath too and can change what is open.
 */
#include "MFileSystemLink.h"

#include "SharedCatalogue.h"

#include "IO/IFileSystemHandler.h"
#include "IO/MURLString.h"
#include "Object/Exception.h"
#include "Object/Trace.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"

#include <mutex>
#include <string>

namespace {

using Core::MPathString;
using Core::MReference;
using Core::MString;

constexpr int kConstructorCode = 84860274;
constexpr int kDestructorCode = 50319199;
constexpr int kOpenCode = 37911058;
constexpr int kFirstCode = 57440471;
constexpr int kNextCode = 94928812;
constexpr int kGetNameCode = 69155945;
constexpr int kGetSizeCode = 50008823;
constexpr int kGetTimesCode = 97195619;
constexpr int kGetAttribCode = 46139438;
constexpr int kGetValueCode = 86854343;
constexpr int kOpenStreamCode = 33492900;
constexpr int kExistsAbsoluteCode = 21867121;
constexpr int kExistsCode = 50132777;
constexpr int kDeleteCode = 78833682;
constexpr int kEmptyUrlCode = 65115357;
constexpr int kMissingItemCode = 68848305;
constexpr int kUnknownLinkCode = 26622546;
constexpr int kNoSuchEntryCode = 26622547;
constexpr int kNotImplementedCode = 77808898;

using CatalogueLock = std::lock_guard<std::recursive_mutex>;

// The id of the catalogue's current entry, for failure texts.
std::string CatalogueId() {
    // Runs while another failure is being handled, so nothing may escape from here: a second
    // exception would replace the one to be reported. An unreadable id just becomes the empty
    // text.
    try {
        CatalogueLock lock(SharedCatalogue::Lock());
        return std::string(SharedCatalogue::Catalogue().GetValue(MString("id")).view());
    } catch (...) {
        return "";
    }
}

// Runs body under code; a failure with a message gets ",LINK_ID:" and the
// catalogue entry's id first.
template <class Body>
decltype(auto) Guard(int code, Body&& body) {
    // The id is added inside Core::Guarded, so it is already in the message when the outer guard
    // handles the failure under code. Exceptions of other types pass the inner handler unchanged.
    return Core::Guarded(code, [&]() -> decltype(auto) {
        try {
            return body();
        } catch (const Core::Exception& failure) {
            // File and line of the first failure are passed on, so the report points to its origin
            // and not to this rethrow.
            throw Core::Exception(failure.Message() + ",LINK_ID:" + CatalogueId(), failure.File(), failure.Line());
        }
    });
}

// "Shortcuts/..." as the catalogue names it, "root/...". "Shortcuts" alone is
// the top level too: a URL's normal form drops the "/" of "link://Shortcuts/".
MString InternalPath(const MPathString& path) {
    // "Shortcuts/Personal/Documents" becomes "root/Personal/Documents" below; the bare "Shortcuts"
    // has no "/" to match there and needs this line.
    if (path == MString("Shortcuts")) return MPathString("root");
    const MPathString replaced(MString(path).Replace(MString("Shortcuts/"), MString("root/")));
    if (replaced.Left(5) == MString("root")) return replaced;
    return MPathString("root") + replaced;
}

// Folds the ASCII letters only, whatever the locale; the bytes of other letters stay as they are,
// so names that differ in the case of such a letter remain different.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Logs code + message + the entry's id, or, for the root entry, only when
// error simulation asks for it.
void LogForEntry(int code, const char* message, const MString& id) {
    // The id follows the message directly, which is why callers end their message with a space.
    const std::string text = std::to_string(code) + "," + message + std::string(id.view());
    if (id != MString("root")) {
        Core::LogException((text + ", " + Core::getErrorMsg()).c_str());
    } else if (Core::SimErr(code)) {
        Core::LogException((text + " (Simulated Error)").c_str());
    }
}

bool ExtendedLog() {
    const MString setting = Core::GetObjectRegistry()->GetString(MString(Core::ConfigKeys::kConfigPrefix) +
                                                                MString(Core::ConfigKeys::kLogExtended));
    // Read from the registry at each call, so a changed setting counts from the next Open on. Text
    // that is no number counts as 0, which is off.
    return setting.ToIntDef(0) != 0;
}

}  // namespace

MFileSystemLink::MFileSystemLink() {
    SetName("MFileSystemLink");
    // Uses Core::Guarded and not Guard: after a failed load, Guard would ask for the entry's id
    // and thereby try to load the catalogue a second time.
    Core::Guarded(kConstructorCode, [] {
        CatalogueLock lock(SharedCatalogue::Lock());
        SharedCatalogue::Catalogue();
    });
}

MFileSystemLink::~MFileSystemLink() {
    // Released here by hand so that a failure while letting go of the target stays inside the
    // guard; thrown out of a destructor it would end the process.
    Core::GuardedNoThrow(kDestructorCode, [&] { target_ = MReference<Core::IFileSystem>(); });
}

int MFileSystemLink::Open(const MPathString& path, const MString& /*mode*/) {
    return Guard(kOpenCode, [&] {
        // A path that leads nowhere does not change the answer 0; callers learn of it when First
        // answers false.
        OpenPath(path);
        return 0;
    });
}

void MFileSystemLink::OpenPath(const MPathString& path) {
    opened_ = InternalPath(path);
    // Cleared before anything can raise, so after a failed Open the instance lists nothing.
    // catalogueMode_ and target_ are set further down and keep their earlier values if this call
    // ends before that.
    open_ = false;
    singleItem_ = false;
    MString resolved;
    MString id;
    {
        CatalogueLock lock(SharedCatalogue::Lock());
        ILinkCatalog& catalogue = SharedCatalogue::Catalogue();
        // The catalogue goes as deep as it has entries, and the current path tells how far it
        // came. For "root/Mail/Store/x" with a link "Store" that is "/root/Mail/Store".
        catalogue.Open(MPathString(opened_), MString(""));
        const MString current = catalogue.GetCurrentPath();
        // Drops the leading "/", so that the path can be compared with opened_.
        const MString found = current.Right(1);
        // Both conditions are needed: an entry found in full but without children is a link, and a
        // shorter path means that the rest lies in the link's target.
        if (found == opened_ && catalogue.ChildCount() > 0) {
            catalogueMode_ = true;
            open_ = true;
            listed_ = 0;
            return;
        }
        // With the path above, found is "root/Mail/Store", 15 characters long; leaving out the
        // first 15 of opened_ gives "/x". For the link itself the rest is empty.
        sub_ = MPathString(opened_.Right(found.Length()));
        resolved = MString(SharedCatalogue::Cache().Resolve(std::string(catalogue.GetURL().view()),
                                                            std::string(current.view())));
        // Copied while the lock is held: the log lines below are written after its release, when
        // another instance may have moved the catalogue.
        id = catalogue.GetValue(MString("id"));
    }
    if (resolved.Length() == 0) {
        LogForEntry(kEmptyUrlCode, "Empty URL returned for ", id);
        return;
    }
    // The catalogue's evaluation writes "//" as two backslashes; the URL's
    // normal form turns them back.
    const Core::MURLString url(resolved);
    const MPathString targetPath = (url.GetPath() + sub_).EvalEnv();
    target_ = Core::GetFileSystemHandler()->GetFileSystem(url);
    catalogueMode_ = false;
    if (target_->Open(targetPath, MString("")) >= 0) {
        // A folder; or nothing at all, which is missing as a file would be.
        open_ = targetPath.Length() == 0 || target_->Exists(targetPath);
    } else {
        // A file: the one entry of the listing, found in its folder.
        singleItemPath_ = targetPath;
        // The target now stands on the folder and no longer on the file. For "/data/a.txt" it
        // opens "/data" and looks for "a.txt".
        target_->Open(targetPath.Parent(), MString(""));
        const MString name = targetPath.File();
        for (bool more = target_->First(); more; more = target_->Next()) {
            singleItem_ = target_->GetName() == name;
            // Stopping here leaves the target on the file, so GetName, GetSize, GetTimes and
            // GetAttrib answer for it without a further step.
            if (singleItem_) break;
        }
        open_ = singleItem_;
    }
    if (!open_ && ExtendedLog()) LogForEntry(kMissingItemCode, "Missing single item ", id);
}

void MFileSystemLink::Close() {}

// Starts from the opened folder each time, since another instance may have moved the catalogue
// since the last call. For listed_ = 3 it enters the folder at its first entry and takes three
// steps, so the cost grows with the position.
bool MFileSystemLink::PositionCatalogue() {
    ILinkCatalog& catalogue = SharedCatalogue::Catalogue();
    catalogue.Open(MPathString(opened_), MString(""));
    if (catalogue.GetCurrentPath().Right(1) != opened_ || !catalogue.Enter()) return false;
    for (int step = 0; step < listed_; ++step)
        if (!catalogue.Next()) return false;
    return true;
}

bool MFileSystemLink::First() {
    return Guard(kFirstCode, [&] {
        // The target already stands on the file since Open; calling its First would move it to
        // another entry of the folder.
        if (singleItem_) return true;
        if (!open_) return false;
        if (!catalogueMode_) return target_->First();
        CatalogueLock lock(SharedCatalogue::Lock());
        listed_ = 0;
        return PositionCatalogue();
    });
}

bool MFileSystemLink::Next() {
    return Guard(kNextCode, [&] {
        // The one file stays the listing until the next Open.
        if (singleItem_ || !open_) return false;
        if (!catalogueMode_) return target_->Next();
        CatalogueLock lock(SharedCatalogue::Lock());
        // Counted up first, because PositionCatalogue goes to the entry listed_ names. With two
        // entries and listed_ at 1, the attempt at 2 fails and the count returns to 1, so the last
        // entry stays current.
        ++listed_;
        if (PositionCatalogue()) return true;
        --listed_;
        return false;
    });
}

MString MFileSystemLink::GetName() {
    return Guard(kGetNameCode, [&] {
        if (!catalogueMode_) return target_->GetName();
        CatalogueLock lock(SharedCatalogue::Lock());
        // Open sets listed_ to 0, so in a catalogue folder the first entry is named even before
        // First is called.
        return PositionCatalogue() ? SharedCatalogue::Catalogue().GetName() : MString("");
    });
}

MPathString MFileSystemLink::GetPath() { return MPathString(opened_.Replace(MString("root/"), MString("Shortcuts/"))); }

int64_t MFileSystemLink::GetSize() {
    return Guard(kGetSizeCode, [&]() -> int64_t { return catalogueMode_ ? 0 : target_->GetSize(); });
}

void MFileSystemLink::GetTimes(Core::MFileTime& creation, Core::MFileTime& lastAccess, Core::MFileTime& lastWrite) {
    Guard(kGetTimesCode, [&] {
        // In a catalogue folder the three times are left as the caller passed them.
        if (!catalogueMode_) target_->GetTimes(creation, lastAccess, lastWrite);
    });
}

MString MFileSystemLink::GetAttrib() {
    return Guard(kGetAttribCode, [&] { return catalogueMode_ ? MString("d") : target_->GetAttrib(); });
}

MString MFileSystemLink::GetValue(const MString& key) {
    return Guard(kGetValueCode, [&] { return catalogueMode_ ? CatalogueValue(key) : MString(""); });
}

MString MFileSystemLink::CatalogueValue(const MString& key) {
    CatalogueLock lock(SharedCatalogue::Lock());
    if (!PositionCatalogue()) return MString("");
    ILinkCatalog& catalogue = SharedCatalogue::Catalogue();
    if (key == MString("Description")) return catalogue.GetDescription();
    if (key == MString("Icon")) return catalogue.GetProperty(MString("icon"));
    if (key == MString("requirement")) return catalogue.GetProperty(MString("requirement"));
    if (key == MString("id")) return catalogue.GetValue(MString("id"));
    if (key != MString("url")) return MString("");
    // Asks with the same kind of key as OpenPath, the catalogue's path with its leading "/", so
    // both find the same cached URL.
    const MString resolved(SharedCatalogue::Cache().Resolve(std::string(catalogue.GetURL().Trim().view()),
                                                            std::string(catalogue.GetCurrentPath().view())));
    if (resolved.Length() == 0) return MString("");
    const Core::MURLString url(resolved);
    return url.GetType() + MString("://") + url.GetPath().EvalEnv();
}

MReference<Core::IByteStream> MFileSystemLink::OpenStream(const MPathString& path, const MString& mode) {
    return Guard(kOpenStreamCode, [&]() -> MReference<Core::IByteStream> {
        // With a target at hand, a bare name stands for the entry the listing has reached, so the
        // caller must have moved there first.
        if (target_.IsValid() && (path.Pos('/') == 0 || path.Parent() == opened_)) {
            // Keeps a name that is not the current entry from opening whatever entry the target
            // happens to stand on.
            if (target_->GetName() != path)
                Core::Raise(kNoSuchEntryCode, "No such entry in the link: " + std::string(path.view()));
            return target_->OpenStream(MPathString(target_->GetPath().Folder() + target_->GetName()), mode);
        }
        // Opens the folder of path on this same instance, so a listing under way is lost.
        OpenPath(path.Parent());
        if (!open_ || catalogueMode_)
            Core::Raise(kUnknownLinkCode, "Unkno wn link: " + std::string(path.view()) + ", " + Core::getErrorMsg());
        MPathString streamPath = target_->GetPath();
        if (path.Parent().File() == MPathString(singleItemPath_).File()) streamPath = MPathString(singleItemPath_);
        // Adds the file name unless the target's path already ends in it, ignoring case: "/data"
        // and "x.txt" give "/data/x.txt", while "/data/X.txt" stays as it is.
        if (Lower(path.File().view()) != Lower(streamPath.File().view())) streamPath = streamPath + path.File();
        return target_->OpenStream(streamPath, mode);
    });
}

bool MFileSystemLink::ExistsAbsolute(const MPathString& path) {
    return Guard(kExistsAbsoluteCode, [&] {
        // Taken before OpenPath can overwrite opened_, so that the last step can go back to it.
        const MPathString remembered = GetPath();
        if (!target_.IsValid()) {
            OpenPath(path.Parent());
            if (!target_.IsValid()) return false;
        }
        const bool found = target_->Exists(target_->GetPath() + path.File());
        // Brings back the path but not the place in the listing: a catalogue folder starts again
        // at its first entry.
        OpenPath(remembered);
        return found;
    });
}

bool MFileSystemLink::Exists(const MPathString& path) {
    // The path is tried as given and, only if that fails, below the opened folder. Don't call it
    // in the middle of a listing, since either attempt may reopen the path.
    return Guard(kExistsCode, [&] { return ExistsAbsolute(path) || ExistsAbsolute(MPathString(opened_) + path); });
}

int MFileSystemLink::Delete(const MPathString& /*path*/) {
    // The lambda states its return type because its body only raises and has no value to deduce it
    // from.
    return Core::Guarded(kDeleteCode, []() -> int {
        Core::Raise(kNotImplementedCode, std::string("Not implemented, ") + Core::getErrorMsg());
    });
}
