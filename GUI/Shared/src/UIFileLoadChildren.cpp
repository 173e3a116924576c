/*
 * Fills a file-tree node with children from its folder at one of two depths: a probe that looks
 * for a first folder, or the full listing. UIFile::LoadChildren takes the node's lock and checks
 * the flag of that depth, then runs a UIFile_LoadChildren on the same thread. Run brackets the
 * work with the busy cursor, OpenFileSystem opens the node's URL, and ListNode turns the entries
 * into child nodes. Listings with the "cwa" scheme share one file system handle, chosen under a
 * mutex.
 */
#include "UIFileLoadChildren.h"

#include "NodeKind.h"
#include "StatusCursor.h"
#include "UIFile.h"

#include "IO/ArchivePath.h"
#include "IO/IFileSystemHandler.h"
#include "IO/MURLString.h"
#include "Object/Exception.h"
#include "Object/ScopeLock.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"

#include <sys/stat.h>

#include <cerrno>
#include <mutex>
#include <string>

namespace {

constexpr int kLoadChildren = 56752785;
constexpr int kLoadChildrenLock = 33703437;
constexpr int kRun = 19006556;
constexpr int kNoFileSystem = 13374918;

// The file system of the last listing inside an archive, kept so that the
// folders of one archive are listed without opening it again.
std::mutex archiveGuard;
Core::MReference<Core::IFileSystem> archiveFileSystem;
// The archive that archiveFileSystem was obtained for; both are read and replaced under
// archiveGuard.
Core::MString archivePath;

Core::MReference<Core::IFileSystem> ArchiveFileSystem(const Core::MURLString& url) {
    const std::optional<Core::ArchivePath> split = Core::SplitArchivePath(url.GetPath());
    const Core::MString archive = split ? Core::MString(split->archive) : Core::MString(url.GetPath());
    const std::lock_guard lock(archiveGuard);
    if (!archiveFileSystem.IsValid() || archivePath != archive) {
        // The path is recorded only once the file system was obtained, so when GetFileSystem
        // throws, the old handle and path still belong together.
        archiveFileSystem = Core::GetFileSystemHandler()->GetFileSystem(url.GetType() + Core::MString("://"));
        archivePath = archive;
    }
    return archiveFileSystem;
}

// The busy indicator that a page registered, if any.
IStatusCursor* StatusCursor(const Core::MReference<Core::IObject>& registered) {
    return registered.IsValid() ? dynamic_cast<IStatusCursor*>(registered.GetObject()) : nullptr;
}

// Whether the file a catalogue entry requires exists; an entry without one is admitted.
bool Admitted(const Core::MString& requirement) {
    if (requirement.Length() == 0) return true;
    const Core::MPathString file = Core::MURLString(requirement).GetPath().EvalEnv();
    if (file.Length() == 0) return true;
    struct stat info {};
    // stat follows symbolic links, so a link whose target is gone counts as missing, and so does a
    // file in a folder that may not be searched.
    return ::stat(file.c_str(), &info) == 0;
}

// Call this only from a catch block: the bare throw raises the current exception again to find its
// type, and with none active it would end the program.
std::string CaughtText() {
    try {
        throw;
    } catch (const Core::Exception& failure) {
        return failure.Message();
    } catch (...) {
        return "Unknown Error";
    }
}

}  // namespace

Core::MReference<Core::IFileSystem> ListedArchiveFileSystem() {
    const std::lock_guard lock(archiveGuard);
    return archiveFileSystem;
}

void UIFile::LoadChildren(bool full) {
    Core::Guarded(kLoadChildren, [&] {
        Core::ObjScopeLock lock(GetId32(), kLoadChildrenLock);
        if (!isFolder_) return;
        bool& listed = full ? childrenLoadedFull_ : childrenLoaded_;
        if (listed) return;
        // Set before the listing starts, so a later call for the same depth returns at once; it
        // stays set when Run throws.
        listed = true;
        Core::MReference<UIFile_LoadChildren> loader(new UIFile_LoadChildren(Self(), full));
        loader->Run();
    });
}

UIFile_LoadChildren::UIFile_LoadChildren(NodeRef startNode, bool full) : startNode_(std::move(startNode)), full_(full) {}

void UIFile_LoadChildren::Run() {
    Core::Guarded(kRun, [&] {
        const Core::MReference<Core::IObjectRegistry> registry = Core::GetObjectRegistry();
        const Core::MString name(Core::RegistryNames::kStatusCursor);
        // Kept until the last SetBusy, because cursor is a plain pointer to the object this handle
        // refers to.
        const Core::MReference<Core::IObject> registered = registry->Exists(name) ? registry->Get(name) : Core::MReference<Core::IObject>();
        IStatusCursor* cursor = StatusCursor(registered);
        if (cursor != nullptr) cursor->SetBusy(true);
        try {
            ListNode(startNode_);
        } catch (...) {
            if (cursor != nullptr) cursor->SetBusy(false);
            throw;
        }
        if (cursor != nullptr) cursor->SetBusy(false);
    });
}

Core::MReference<Core::IFileSystem> UIFile_LoadChildren::OpenFileSystem(const NodeRef& node) {
    try {
        const Core::MURLString url(NodeAs<UIFile>(node)->GetURL());
        Core::MReference<Core::IFileSystem> fs =
            url.GetType() == Core::MString("cwa")
                ? ArchiveFileSystem(url)
                : Core::GetFileSystemHandler()->GetFileSystem(url.GetType() + Core::MString("://"));
        fs->Open(url.GetPath(), Core::MString(""));
        return fs;
    } catch (...) {
        // A failure ends here as a log entry of the form "13374918,message, system text"; the
        // caller sees only the empty handle.
        const std::string text = std::to_string(kNoFileSystem) + "," + CaughtText() + ", " + Core::getErrorMsg();
        Core::LogException(text.c_str());
        return Core::MReference<Core::IFileSystem>();
    }
}

void UIFile_LoadChildren::ListNode(const NodeRef& node) {
    if (!node->IsValid()) return;
    UIFile& folder = *NodeAs<UIFile>(node);
    fileSystem_ = OpenFileSystem(node);
    if (!fileSystem_.IsValid()) {
        // Both flags are set whatever the depth was, so a probe that could not open the folder
        // also keeps a later full request from trying again.
        folder.childrenLoaded_ = true;
        folder.childrenLoadedFull_ = true;
        return;
    }
    const Core::MString scheme = Core::MURLString(folder.GetURL()).GetType();
    const bool registry = scheme == Core::MString("registry");
    const bool link = scheme == Core::MString("link");
    Core::IFileSystem& fs = *fileSystem_;
    int folders = 0;
    // With the entries a.txt, docs and src, a probe skips a.txt, adds docs and ends before reading
    // src, which is enough to show that the node can be expanded; a full listing goes through all
    // three.
    for (bool more = fs.First(); more && (folders < 1 || full_); more = fs.Next()) {
        const Core::MString name = fs.GetName();
        const Core::MString letters = fs.GetAttrib();
        const bool isFolder = letters.Pos('d') > 0;
        if (!isFolder && !full_) continue;
        if (isFolder) ++folders;
        // A full listing that follows a probe meets the probe's folder again, and FindChild keeps
        // it from being added twice.
        if (node->FindChild(name).IsValid() || !Admitted(fs.GetValue(Core::MString("requirement")))) continue;

        UIFileRef child(new UIFile(name, node, UIFileSessionRef()));
        UIFile& entry = *child;
        entry.isFolder_ = isFolder;
        entry.isHidden_ = letters.Pos('h') > 0;
        // Folders carry -1 in place of a size.
        entry.size_ = isFolder ? -1 : fs.GetSize();
        if (link) {
            for (const char* key : {"Description", "url"}) {
                const Core::MString value = fs.GetValue(Core::MString(key));
                if (value.Length() > 0) entry.properties_[Core::MString(key)] = value;
            }
        }
        const Core::MString icon = fs.GetValue(Core::MString("Icon"));
        if (icon.Length() > 0) {
            // "12" becomes image index 12. Text that is no number, or a negative one, is taken as
            // the path of an icon file, with environment variables replaced when it holds a '%';
            // LoadIcon later reads it from "IconFile".
            const int64_t number = icon.ToIntDef(-1);
            if (number >= 0)
                entry.iconIndex_ = static_cast<int>(number);
            else
                entry.properties_[Core::MString("IconFile")] =
                    icon.Pos('%') > 0 ? Core::MString(Core::MPathString(icon).EvalEnv()) : icon;
        }
        if (name.Pos('/') == 1) {
            // An entry of the drive list, named by its mount point.
            const Core::MString type = fs.GetValue(Core::MString("type"));
            entry.typeCaption_ = type.Length() > 0 ? type : Core::MString("Local Disk");
        }
        const Core::MString label = fs.GetValue(Core::MString("label"));
        // The label "Backup" on "/mnt/b" gives "Backup (/mnt/b)"; the node's name itself stays
        // "/mnt/b", so FindChild still matches it.
        if (label.Length() > 0) entry.altName_ = label + Core::MString(" (") + name + Core::MString(")");
        if (registry) {
            // Comes after the general icon and caption steps, so for registry entries these values
            // replace whatever was set there.
            entry.iconIndex_ = letters.Pos('s') > 0 ? 20 : 19;
            entry.typeCaption_ = Core::MString(isFolder ? "Key" : "Value");
        }
        // Called once the fields are filled, so that whoever reacts to the update finds the icon,
        // caption and size in place.
        child->Update(NodeRef());
    }
    folder.childrenLoaded_ = true;
    // A probe leaves the full flag alone, so the complete listing can still run later.
    if (full_) folder.childrenLoadedFull_ = true;
}
