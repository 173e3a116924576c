// The tree of offered sources, "sources.xml" in the program folder, as an
// install fits it to the machine.
#pragma once

#include <string>

namespace MainProgram {

// xml without the element whose opening tag begins with openingTag (say
// "<node name=\"Agents\""), with everything inside it and the rest of its
// last line; xml unchanged when there is no such element or it is not closed.
std::string WithoutElement(const std::string& xml, const std::string& openingTag);

// The mail file system's plug-in in the program folder: without it the
// mail folders cannot be offered.
inline constexpr char kMailFileSystem[] = "File/PMailFS.so";

// Takes the mail folders' node "Agents" out of the tree at path, rewriting
// the file by a temporary file and rename. A file that cannot be read or
// written stays as it is.
void RemoveMailAgents(const std::string& path);

}  // namespace MainProgram
