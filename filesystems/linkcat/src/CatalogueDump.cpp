/*
 * Writes a catalogue, its nodes and their entries as text blocks through ACE's logger, and chooses
 * where the calling thread's log goes. DumpCatalogue opens the outer block, hands the first
 * top-level node to DumpNodes and closes the block afterwards, so the node blocks lie inside it.
 * DumpNodes calls DumpEntry for each node it visits. The two Direct functions change the flags of
 * the thread's ACE_Log_Msg, so they must run on the thread that dumps, and before it does.
 */
#include "CatalogueDump.h"

#include "OptionStore.h"
#include "Platform/LogStream.h"

#include <ace/Log_Msg.h>

#include <vector>

namespace {

void Open(const void* object) { ACE_DEBUG((LM_DEBUG, ACE_TEXT("\n====\n(%P|%t|%@)\n"), object)); }
void Close() {
    ACE_DEBUG((LM_DEBUG, ACE_TEXT("\n")));
    ACE_DEBUG((LM_DEBUG, ACE_TEXT("====\n")));
}

// The setting's value; nothing when the options library fails.
std::string LogFileSetting() {
    // The call without a buffer asks for the size. An answer of 0 means the buffer was filled; a
    // positive one is the size for another try, as when the setting grew in between; a negative
    // one ends the loop with an empty text.
    for (int size = GetOption("link/log_file", nullptr, 0); size > 0;) {
        std::vector<char> buffer(static_cast<size_t>(size));
        const int answer = GetOption("link/log_file", buffer.data(), size);
        if (answer == 0) return buffer.data();
        size = answer;
    }
    return "";
}

const char* TypeWord(int type) {
    switch (type) {
        case CatalogueEntry::kDir: return "DIR";
        case CatalogueEntry::kLink: return "LINK";
        default: return "?";
    }
}

}  // namespace

void DirectDumpsToLogFile() {
    const std::string file = LogFileSetting();
    if (file.empty()) return;
    ACE_Log_Msg* log = ACE_LOG_MSG;
    // The second argument hands the stream to the logger, which deletes it, so nothing here keeps
    // the pointer.
    log->msg_ostream(new Core::Platform::LogStream(file), true);
    log->clr_flags(ACE_Log_Msg::STDERR);
    log->set_flags(ACE_Log_Msg::OSTREAM);
}

void DirectDumpsToStandardError() {
    ACE_Log_Msg* log = ACE_LOG_MSG;
    // The stream stays installed in the logger; clearing the flag just stops output to it.
    log->clr_flags(ACE_Log_Msg::OSTREAM);
    log->set_flags(ACE_Log_Msg::STDERR);
}

void DumpEntry(const CatalogueEntry& entry) {
    Open(&entry);
    ACE_DEBUG((LM_DEBUG, ACE_TEXT("Name....... [%C]\n"), entry.name.c_str()));
    ACE_DEBUG((LM_DEBUG, ACE_TEXT("ID......... [%C]\n"), entry.id.c_str()));
    ACE_DEBUG((LM_DEBUG, ACE_TEXT("Object Type [%d|%C]\n"), entry.type, TypeWord(entry.type)));
    ACE_DEBUG((LM_DEBUG, ACE_TEXT("Description [%C]\n"), entry.description.c_str()));
    for (const auto& [name, value] : entry.Attributes())
        ACE_DEBUG((LM_DEBUG, ACE_TEXT("Attribute. [%C] = [%C]\n"), name.c_str(), value.c_str()));
    for (const auto& [key, constant] : entry.Constants()) {
        ACE_DEBUG((LM_DEBUG, ACE_TEXT("Constant. [%C] name   = [%C]\n"), key.c_str(), constant.name.c_str()));
        ACE_DEBUG((LM_DEBUG, ACE_TEXT("Constant. [%C] format = [%C]\n"), key.c_str(), constant.format.c_str()));
        ACE_DEBUG((LM_DEBUG, ACE_TEXT("Constant. [%C] data   = [%C]\n"), key.c_str(), constant.data.c_str()));
    }
    Close();
}

// Siblings before the given node and its parent are not written, so a dump of the whole tree has
// to start at the first top-level node.
void DumpNodes(const CatalogueTree& tree, const CatalogueNode& first) {
    // Document order without recursion: a node, then its children, then
    // what follows it; the stack holds what is still to come.
    std::vector<const CatalogueNode*> pending{&first};
    while (!pending.empty()) {
        const CatalogueNode* node = pending.back();
        pending.pop_back();
        Open(node);
        ACE_DEBUG((LM_DEBUG, ACE_TEXT("Child Count.. [%d]\n"), node->ChildCount()));
        ACE_DEBUG((LM_DEBUG, ACE_TEXT("Is Item Owner [%d]\n"), 1));
        Close();
        DumpEntry(node->item);
        const CatalogueNodes& siblings = tree.SiblingsOf(*node);
        // The sibling is pushed before the child because the last one pushed is taken first. For A
        // with child B and sibling C the stack holds C, B, and the output is A, B, C.
        if (node->index + 1 < siblings.size()) pending.push_back(siblings[node->index + 1].get());
        if (!node->children.empty()) pending.push_back(node->children.front().get());
    }
}

void DumpCatalogue(const CatalogueState& state, const CatalogueTree* tree) {
    Open(state.object);
    ACE_DEBUG((LM_DEBUG, ACE_TEXT("Open Path      [%C]\n"), state.openPath.c_str()));
    ACE_DEBUG((LM_DEBUG, ACE_TEXT("Filter         [%C]\n"), state.filter.c_str()));
    ACE_DEBUG((LM_DEBUG, ACE_TEXT("Current Path   [%C]\n"), state.currentPath.c_str()));
    ACE_DEBUG((LM_DEBUG, ACE_TEXT("Catalogue File [%C]\n"), state.catalogueFile.c_str()));
    ACE_DEBUG((LM_DEBUG, ACE_TEXT("User SID       [%C]\n"), state.userSid.c_str()));
    // Without a tree, or with an empty one, the state alone is written; front() needs at least one
    // top-level node.
    if (tree != nullptr && !tree->Empty()) DumpNodes(*tree, *tree->Top().front());
    Close();
}
