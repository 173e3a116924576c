// The filter of the folder browser's tree: it shows the tree file's groups
// and folders, and leaves files out.
#pragma once

#include "IView.h"

class DirFilter : public IFilter {
public:
    // True for an XFSNode and for a UIFile that is a folder; false for
    // anything else, files included.
    bool Accept(NodeRef node) override;
};
