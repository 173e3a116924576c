// What the files page decides without a window: which page a form is, what
// the details panel says about the selection, which nodes the views show, and
// the node an address leads to.
#pragma once

#include "IDomainObject.h"
#include "IView.h"
#include "String/MString.h"

#include <string>
#include <vector>

namespace SourcePicker {

// "restore" when the hidden tabs name "Backup" (case counts) or a backup
// files page exists already, else "backup".
std::string PagePrefix(const std::string& hiddenTabs, bool backupPageExists);

// The details text of the selected objects: "" for none, "<n> items
// selected" for several, else (with the debug lines first, when wanted) the
// bold name and the description.
std::string DetailsText(const std::vector<NodeRef>& selected, bool debugLines);

// A "StateIcon" text as a number, 0 when it is none.
int StateNumber(const Core::MString& text);

// The tree shows places and folders.
class DirFilter : public IFilter {
public:
    bool Accept(NodeRef object) override;
};

// Neither view shows the data folder "cw20_data001" of a backup.
class CWDataCatalogFilter : public IFilter {
public:
    bool Accept(NodeRef object) override;
};

// The node at the typed address among the nodes loaded below root: a file
// node whose path is the address, or, below the file node whose path the
// address continues, the node at the rest (loaded level by level). The
// address's scheme is dropped and "\" read as "/"; case counts. Empty when
// none.
NodeRef FindAddress(const NodeRef& root, const Core::MString& address);

}  // namespace SourcePicker
