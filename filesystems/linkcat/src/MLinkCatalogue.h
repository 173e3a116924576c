// The link catalogue object of the plug-in "linkcat" (ILinkCatalog.h): one
// loaded catalogue tree and one position in it.
//
// Making one sets up its two reports: the debug dumps (CatalogueDump.h) and
// the error log in the folder of the setting "log_dir"
// (CatalogueErrorLog.h). A successful load from a file dumps the tree.
#pragma once

#include "CatalogueTree.h"
#include "ILinkCatalog.h"

#include <memory>
#include <optional>

class MLinkCatalogue : public ILinkCatalog {
public:
    MLinkCatalogue();
    ~MLinkCatalogue() override;

    Core::MString GetValue(const Core::MString& key) override;
    void SetValue(const Core::MString& key, const Core::MString& value) override;

    int Open(const Core::MPathString& path, const Core::MString& filter) override;
    void Close() override;
    bool First() override;
    bool Next() override;
    Core::MString GetName() override;
    Core::MPathString GetPath() override;
    bool Exists(const Core::MPathString& path) override;

    int OpenCatalog(const Core::MPathString& file) override;
    int OpenCatalog(Core::MReference<Core::IByteStream> stream) override;
    Core::MString GetProperty(const Core::MString& name) override;
    Core::MString GetURL() override;
    Core::MString GetURL(int& exists) override;
    Core::MString GetDescription() override;
    int ChildCount() override;
    bool Enter() override;
    bool Exit() override;
    Core::MPathString GetCurrentPath() override;

    // Writes the object and its tree to the debug log.
    void dump();
    // Whether the current entry has that attribute.
    bool ExistsProperty(const Core::MString& name);
    // The node that path names, or the deepest one that a beginning of it
    // names; nullptr when not even its first level matches.
    CatalogueNode* find(const Core::MPathString& path) const;
    // Drops the tree and the position.
    void fini();

private:
    // The current entry; nullptr without a position.
    const CatalogueEntry* Current() const;
    // Takes the name of the user the process runs as when none is set.
    void DefaultUser();

    std::unique_ptr<CatalogueTree> root_;
    Core::MString catalogueFile_{""};
    Core::MString userSid_{""};
    std::optional<CatalogueCursor> position_;
    Core::MPathString openPath_{""};
    Core::MString filter_{""};
};
