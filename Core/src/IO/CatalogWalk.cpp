/*
 * Visits every entry below a folder breadth first with a single catalog object. Folders found are
 * queued by path, and the catalog is reopened on each one only after the current listing is used
 * up.
 */
#include "IO/CatalogWalk.h"

#include "Object/Exception.h"

#include <deque>

namespace Core {

namespace {

void WalkFromCurrentListing(IFileCatalog& catalog, const CatalogVisitor& visit) {
    std::deque<MPathString> pending;
    bool more = catalog.First();
    for (;;) {
        while (more) {
            const MPathString path(catalog.GetPath().Folder() + catalog.GetName());
            const MString attributes = catalog.GetAttrib();
            // The visitor runs before Next, so it must not move this catalog: the walk would go on
            // from wherever it was left.
            visit(path, attributes);
            if (attributes.Pos('d') != 0) pending.push_back(path);
            more = catalog.Next();
        }
        if (pending.empty()) return;
        catalog.Open(pending.front(), "");
        pending.pop_front();
        more = catalog.First();
    }
}

}  // namespace

void WalkOpenFolder(IFileCatalog& catalog, const CatalogVisitor& visit) {
    Guarded(59714260, [&] { WalkFromCurrentListing(catalog, visit); });
}

void WalkFolder(IFileCatalog& catalog, const MPathString& start, const CatalogVisitor& visit) {
    Guarded(59714260, [&] {
        catalog.Open(start, "");
        WalkFromCurrentListing(catalog, visit);
    });
}

}  // namespace Core
