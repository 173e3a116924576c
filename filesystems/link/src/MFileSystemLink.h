// The file system of the URL scheme "link": the link catalogue's entries as
// folders, and below each link the place it leads to, listed and read
// through the file system of the link's URL as if it lay there.
//
//     link://Shortcuts/               the catalogue's top level ("d", size 0)
//     link://Shortcuts/Mail           a catalogue folder: its entries
//     link://Shortcuts/Mail/Store/x   below the link "Store": x in its target
//
// Paths are given as "Shortcuts/..." (or "root/...", the name of the
// catalogue's root entry, which is how GetPath does not give them back). A
// link is resolved again at each Open, for the user who runs the process,
// or from the URL cache for the system account (URLCache.h).
//
// After Open one of four states holds: a catalogue folder (its entries are
// listed), a link folder (the target folder is listed), a single item (a
// link to one file: that file is the one entry, until the next Open) and
// nothing (First answers false). Every instance shares the one catalogue of
// the process and takes its lock around each use of it; an instance serves
// one thread at a time.
//
// Failures raise under each operation's code, the catalogue entry's id
// added (",LINK_ID:"); a link that resolves to no URL, or whose single
// target file is missing, lists nothing and is logged.
#pragma once

#include "IO/IFileSystem.h"
#include "Object/MReference.h"

class MFileSystemLink : public Core::IFileSystem {
public:
    // Loads the process's catalogue when it is not loaded yet (raises under
    // 84860274 when that fails).
    MFileSystemLink();
    ~MFileSystemLink() override;

    // In a catalogue folder: "Description", "Icon", "requirement", "id" and
    // "url" (the resolved URL with its path variables expanded) of the
    // current entry; the empty text in every other state and for other keys.
    Core::MString GetValue(const Core::MString& key) override;

    // Answers 0; failures raise.
    int Open(const Core::MPathString& path, const Core::MString& mode) override;
    void Close() override;
    bool First() override;
    bool Next() override;
    Core::MString GetName() override;
    // The opened path as a caller gives it ("Shortcuts/...").
    Core::MPathString GetPath() override;
    bool Exists(const Core::MPathString& path) override;
    int64_t GetSize() override;
    void GetTimes(Core::MFileTime& creation, Core::MFileTime& lastAccess, Core::MFileTime& lastWrite) override;
    Core::MString GetAttrib() override;
    // A file below a link, through the link's target; a bare name is the
    // target's current entry. Raises "Unkno wn link: " when the folder of
    // path leads to no link.
    Core::MReference<Core::IByteStream> OpenStream(const Core::MPathString& path, const Core::MString& mode) override;
    // Raises "Not implemented": nothing is removed through a link.
    int Delete(const Core::MPathString& path) override;

    // Whether the last component of path exists in the target folder of the
    // link that its folder (or the last Open) leads to.
    bool ExistsAbsolute(const Core::MPathString& path);

private:
    void OpenPath(const Core::MPathString& path);
    // Puts the shared catalogue back on this instance's current entry (the
    // entry at listed_ in the opened folder); false when there is none.
    // Hold the catalogue lock.
    bool PositionCatalogue();
    Core::MString CatalogueValue(const Core::MString& key);

    Core::MString opened_{""};     // the last opened path, as "root/..."
    Core::MPathString sub_{""};    // the part of it below the link found
    Core::MReference<Core::IFileSystem> target_;
    bool catalogueMode_ = true;
    bool open_ = false;
    bool singleItem_ = false;
    Core::MString singleItemPath_{""};
    int listed_ = 0;  // the current entry's place in the catalogue folder
};
