/*
 * Carries out copying, listing, printing and removing on URLs, whether they name plain files or
 * archives. Copy() picks one of three routes, by the target first and then by the source, and on
 * each of them CopyFile() moves the bytes while a walk over the source supplies the entries of a
 * tree. The copy lands under the target folder with the last name of the source. Each command
 * opens its own file systems and keeps nothing between calls, and exceptions pass through to the
 * caller.
 */
#include "Commands.h"

#include "InstanceCommands.h"
#include "OpenFileSystem.h"

#include "IO/CatalogWalk.h"
#include "IO/IArchiveFileSystem.h"
#include "IO/IFileSystem.h"
#include "Object/Exception.h"

#include <unistd.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

namespace Cwfs {

namespace {

// The size of each piece that a copy moves.
constexpr int64_t kPiece = 65536;

// Makes a copy, so the result stays valid after a temporary MString is gone.
std::string Text(const Core::MString& text) { return std::string(text.view()); }

Core::MPathString Join(const Core::MPathString& folder, const std::string& relative) {
    return Core::MPathString(folder.Folder() + Core::MString(relative.c_str()));
}

void CopyFile(Core::IFileSystem& from, const Core::MPathString& source, Core::IFileSystem& to,
              const Core::MPathString& target) {
    Core::MReference<Core::IByteStream> in = from.OpenStream(source, Core::MString("r"));
    Core::MReference<Core::IByteStream> out = to.OpenStream(target, Core::MString("cwo"));
    std::vector<char> buffer(kPiece);
    // Writes as many bytes as were read, not the whole buffer: 70000 bytes move as 65536 and then
    // 4464. An empty source skips the loop but has its target opened and closed all the same.
    for (int64_t got; (got = in->Read(buffer.data(), kPiece)) > 0;) out->Write(buffer.data(), got);
    out->Close();
    in->Close();
}

void MakeFolder(Core::IFileSystem& fs, const Core::MPathString& folder) {
    fs.OpenStream(folder, Core::MString("dc"))->Close();
}

// Writes the file or tree at source into the archive that target names.
void CopyIntoArchive(const Core::MURLString& source, const Core::MURLString& target, bool recursive,
                     const ArchiveOptions& options) {
    // Comes first, so that a target without an archive name raises before anything is opened or
    // written.
    const ArchiveLocation location = LocateArchive(target);
    const Core::MPathString from = source.GetPath();
    const Core::MPathString into = Join(location.inner, Text(from.File()));
    Core::MReference<Core::IFileSystem> reader = OpenFileSystem(source);
    Core::MReference<IArchiveFileSystem> archive(OpenFileSystem(Core::MURLString("cwa://")));
    archive->OpenArchive(location.archive, Core::MString("cwo"));
    // The settings are made between opening the archive and the first file, so that they are in
    // place for everything written.
    archive->SetCompression(options.compression);
    archive->SetEncryption(options.encryption);
    if (options.password) archive->SetPassword(Core::MString(options.password->c_str()));
    if (!recursive) {
        CopyFile(*reader, from, *archive, into);
    } else {
        // The walk has its own file system, since reader opens streams in the middle of it and the
        // two should not share a listing position.
        Core::MReference<Core::IFileSystem> walker = OpenFileSystem(source);
        // A folder with entries comes into the archive through them; an
        // empty one is made on its own, as a backup job makes it.
        std::vector<std::string> folders;
        // The folders that have at least one entry, relative to the source; the empty text stands
        // for the source itself.
        std::set<std::string> holding;
        Core::WalkFolder(*walker, from, [&](const Core::MPathString& path, const Core::MString& attributes) {
            const std::string relative = Text(path.RelativeTo(from));
            const size_t slash = relative.rfind('/');
            // Records the parent of each entry: "a/x" adds "a", and "x" at the top adds the empty
            // text.
            holding.insert(slash == std::string::npos ? std::string() : relative.substr(0, slash));
            if (attributes.Pos('d') > 0)
                folders.push_back(relative);
            else
                CopyFile(*reader, path, *archive, Join(into, relative));
        });
        // Nothing recorded means that the walk met no entry at all, so the source folder itself is
        // the empty one to make.
        if (holding.empty()) archive->Command(Core::MString(Core::kMakeFolderCommand), into);
        // Only after the walk is it known which folders stayed empty. With the entries "a", "a/x"
        // and "b", where a and b are folders, holding has the empty text and "a", so only "b" is
        // made.
        for (const std::string& folder : folders)
            if (!holding.contains(folder)) archive->Command(Core::MString(Core::kMakeFolderCommand), Join(into, folder));
    }
    // Reached only when all files and folders went in; an exception on the way leaves before it.
    archive->CloseArchive();
}

// Reads the file or tree that source names inside an archive into target.
void CopyOutOfArchive(const Core::MURLString& source, const Core::MURLString& target, bool recursive) {
    const Core::MPathString inner = LocateArchive(source).inner;
    Core::MReference<Core::IFileSystem> reader = OpenFileSystem(source);
    Core::MReference<Core::IFileSystem> writer = OpenFileSystem(target);
    // Names that come out of an archive go through InsideTarget() before they are joined to the
    // target folder, here and for each entry of the walk below.
    const Core::MPathString into = Join(target.GetPath(), Text(inner.File().InsideTarget()));
    if (!recursive) {
        CopyFile(*reader, PathOn(source), *writer, into);
        return;
    }
    Core::MReference<Core::IFileSystem> walker = OpenFileSystem(source);
    // Made before the walk, so that an empty folder is copied too.
    MakeFolder(*writer, into);
    Core::WalkFolder(*walker, source.GetPath(), [&](const Core::MPathString& path, const Core::MString& attributes) {
        // Relative to the inner folder and not to the path of the URL, because an archive names
        // its entries from its own root.
        const Core::MPathString copy = Join(into, Text(Core::MPathString(path.RelativeTo(inner)).InsideTarget()));
        if (attributes.Pos('d') > 0)
            MakeFolder(*writer, copy);
        else
            CopyFile(*reader, path, *writer, copy);
    });
}

}  // namespace

Core::MURLString UrlOf(const std::string& argument) {
    // URLs and absolute paths are taken as they are. Anything else is put behind the working
    // directory: "docs" in /srv becomes "/srv/docs".
    if (argument.find("://") != std::string::npos || argument.starts_with("/")) return Core::MURLString(argument.c_str());
    char folder[PATH_MAX];
    const std::string base = ::getcwd(folder, sizeof folder) ? folder : "";
    return Core::MURLString((base + "/" + argument).c_str());
}

Core::MPathString PathOn(const Core::MURLString& url) {
    // A path with a separator is taken from the archive's root, not from the
    // folder the file system was opened on.
    return IsArchiveUrl(url) ? Core::MPathString(Core::MString("/") + LocateArchive(url).inner) : url.GetPath();
}

void Copy(const Core::MURLString& source, const Core::MURLString& target, bool recursive,
          const ArchiveOptions& options) {
    // The target is asked first, so a copy from one archive to another goes through
    // CopyIntoArchive().
    if (IsArchiveUrl(target)) return CopyIntoArchive(source, target, recursive, options);
    if (IsArchiveUrl(source)) return CopyOutOfArchive(source, target, recursive);
    const Core::MPathString from = source.GetPath();
    const Core::MPathString into = Join(target.GetPath(), Text(from.File()));
    Core::MReference<Core::IFileSystem> reader = OpenFileSystem(source);
    // Separate from reader for the same reason as in CopyIntoArchive(): files are opened while the
    // walk goes on.
    Core::MReference<Core::IFileSystem> walker = OpenFileSystem(source);
    Core::MReference<Core::IFileSystem> writer = OpenFileSystem(target);
    if (!recursive) {
        CopyFile(*reader, from, *writer, into);
        return;
    }
    MakeFolder(*writer, into);
    Core::WalkFolder(*walker, from, [&](const Core::MPathString& path, const Core::MString& attributes) {
        const Core::MPathString copy = Join(into, Text(path.RelativeTo(from)));
        if (attributes.Pos('d') > 0)
            MakeFolder(*writer, copy);
        else
            CopyFile(*reader, path, *writer, copy);
    });
}

void List(const Core::MURLString& url, bool recursive, std::ostream& out) {
    const Core::MPathString root = url.GetPath();
    Core::MReference<Core::IFileSystem> fs = OpenFileSystem(url);
    // Paths come relative to the folder as the file system names it (an
    // archive names its folders from its own root).
    const Core::MPathString named = IsArchiveUrl(url) ? LocateArchive(url).inner : root;
    const auto line = [&](const std::string& name, const Core::MString& attributes) {
        // Marks a folder with one slash at the end: "docs" becomes "docs/", and a name that
        // already ends with one stays as it is.
        out << name << (attributes.Pos('d') > 0 && !name.ends_with("/") ? "/" : "") << "\n";
    };
    // Not every file system answers Open the same way (the help one answers
    // 1 for a node it found): what cannot be opened and lists nothing is a file.
    const bool opened = fs->Open(root, Core::MString("")) == 0;
    // Asked even when Open() did not return 0, as the entries may be there all the same. A folder
    // that opens but has none prints nothing.
    const bool listed = fs->First();
    if (!opened && !listed) {
        out << Text(root.File()) << "\n";
        return;
    }
    if (!recursive || root.Length() == 0) {
        // Starts from the answer of First() above, which already stands on the first entry; only
        // Next() may follow. An empty root is listed this way even when recursion is asked for.
        for (bool more = listed; more; more = fs->Next()) line(Text(fs->GetName()), fs->GetAttrib());
        return;
    }
    // Goes on with the folder opened above, so no second file system is needed: nothing is read
    // from the files meanwhile.
    Core::WalkOpenFolder(*fs, [&](const Core::MPathString& path, const Core::MString& attributes) {
        line(Text(path.RelativeTo(named)), attributes);
    });
}

// The temporary file system lives until the end of the statement, and so for as long as Cat() uses
// it.
void Print(const Core::MURLString& url, std::ostream& out) { Cat(*OpenFileSystem(url), PathOn(url), out); }

void Remove(const Core::MURLString& url) { OpenFileSystem(url)->Delete(url.GetPath()); }

}  // namespace Cwfs
