// The help tree that "help.xml" describes, and its reader.
//
// The file is a sequence of tags, not general XML: no attributes,
// declarations, comments, entities or self-closing tags. Text between tags is
// skipped. "item" opens a node below the current one and "/item" closes it,
// storing it among its parent's children under its name in lower case (a
// later child of the same name replaces an earlier one). Any other tag is a
// leaf that runs to the next "</" + tag + ">"; its text, taken unchanged, is
// the text before the first "</" after the opening tag. The leaf "name" names
// the current node, every other leaf becomes a property under the tag in
// lower case. Tag names are compared exactly ("Item" is a leaf). A leaf
// without its closing tag takes the rest of the file; an empty tag ("<>")
// ends the reading.
//
// The file's outermost item, named "root", is a child of the nameless top node.
#pragma once

#include "String/MString.h"

#include <map>
#include <memory>
#include <string_view>

struct HelpNode {
    Core::MString name;                                        // as the file spells it
    std::map<Core::MString, Core::MString> properties;         // by lower-cased tag
    std::map<Core::MString, std::unique_ptr<HelpNode>> children;  // by lower-cased name

    // The child whose lower-cased name is the lower-cased level; null when none.
    const HelpNode* Child(const Core::MString& level) const;
};

// Reads text into top, which becomes the parent of the file's outermost
// items. Raises "30065248,error in help xml file" for an item still open at
// the end and for a "/item" with no item open; the nodes read so far stay.
void ReadHelpText(std::string_view text, HelpNode& top);
