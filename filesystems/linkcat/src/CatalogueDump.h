// The debug dumps of a catalogue through ACE's logger at debug priority: the
// catalogue object, its nodes and their entries, in blocks that begin with
// "\n====\n(pid|tid|address)\n" and end with "\n" and "====\n".
//
// The logger of the thread that makes a catalogue writes to standard error,
// or to the file that the setting "link/log_file" names.
#pragma once

#include "CatalogueTree.h"

#include <string>

// Sends the calling thread's ACE log to the file of "link/log_file" when the
// setting names one (the file is emptied); otherwise it stays as it is.
void DirectDumpsToLogFile();
// The calling thread's ACE log back to standard error only.
void DirectDumpsToStandardError();

void DumpEntry(const CatalogueEntry& entry);
// The node, then its entry, its children and its following siblings, so that
// dumping the first top-level node writes the whole tree in document order.
void DumpNodes(const CatalogueTree& tree, const CatalogueNode& node);

// The catalogue object's own block.
struct CatalogueState {
    const void* object;
    std::string openPath;
    std::string filter;
    std::string currentPath;
    std::string catalogueFile;
    std::string userSid;
};
void DumpCatalogue(const CatalogueState& state, const CatalogueTree* tree);
