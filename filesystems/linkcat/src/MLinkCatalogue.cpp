/*
 * Serves one catalogue tree and one cursor in it to callers of the ILinkCatalog interface.
 * OpenCatalog() drops the old tree, has CatalogueParser read a new one for the current user and
 * takes it over; Open() then finds a node by path and sets the cursor there. The walk methods move
 * that cursor, and the getters read the entry under it, answering an empty text or zero without
 * one. The cursor refers into the tree, so a load always ends the position and Open() must be
 * called again.
 */
#include "MLinkCatalogue.h"

#include "CatalogueDump.h"
#include "CatalogueErrorLog.h"
#include "CatalogueParser.h"
#include "LinuxLocations.h"

#include "IO/IFileSystemHandler.h"
#include "IO/MURLString.h"
#include "OptionStore.h"

#include <vector>

namespace {

constexpr char kUserSidKey[] = "user sid";

// Keys and levels compare ignoring ASCII case only: other bytes are part of
// UTF-8 names and compare exactly.
std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Only the key is lowered, so name must be given in lower case or it can never match.
bool IsKey(const Core::MString& key, const char* name) { return AsciiLower(key.view()) == name; }

// The value of the option; nothing when the options library fails.
std::optional<std::string> Option(const char* name) {
    // The first call, without a buffer, asks for the size. Inside the loop 0 means the value was
    // copied, while a positive answer is taken as the new size and tried again: with 10 at first
    // and 15 on the second call, the third call gets 15 bytes. Zero or less ends the loop with
    // nothing.
    for (int size = GetOption(name, nullptr, 0); size > 0;) {
        std::vector<char> buffer(static_cast<size_t>(size));
        const int answer = GetOption(name, buffer.data(), size);
        if (answer == 0) return std::string(buffer.data());
        size = answer;
    }
    return std::nullopt;
}

void SetUpErrorLog() {
    const std::optional<std::string> folder = Option("log_dir");
    // An unset and an empty folder both give the empty log name, with which nothing is logged.
    SetCatalogueErrorLog(folder && !folder->empty() ? *folder + "/" + kCatalogueErrorLogName : "");
}

}  // namespace

// The settings are read here, once per object; changing "log_dir" later shows when the next
// catalogue is made.
MLinkCatalogue::MLinkCatalogue() {
    SetName("MLinkCatalogue");
    DirectDumpsToLogFile();
    SetUpErrorLog();
    fini();
}

MLinkCatalogue::~MLinkCatalogue() {
    fini();
    DirectDumpsToStandardError();
}

// The user is answered without a position, "id" needs a current entry, and other keys give an
// empty text.
Core::MString MLinkCatalogue::GetValue(const Core::MString& key) {
    if (IsKey(key, kUserSidKey)) return userSid_;
    if (IsKey(key, "id") && Current() != nullptr) return Current()->id;
    return Core::MString("");
}

// Keys other than the user are ignored. A new user counts from the next OpenCatalog(), which hands
// it to the parser; a tree already loaded stays as it is.
void MLinkCatalogue::SetValue(const Core::MString& key, const Core::MString& value) {
    if (IsKey(key, kUserSidKey)) userSid_ = value;
}

// userSid_ is left alone, so a user set before a load still holds for that load and later ones.
void MLinkCatalogue::fini() {
    root_.reset();
    position_.reset();
    filter_ = Core::MString("");
}

void MLinkCatalogue::DefaultUser() {
    if (userSid_.Length() == 0) SetValue(Core::MString(kUserSidKey), Core::MString(LinuxLocations::LoginName()));
}

// Results other than kRead are passed on unchanged. As fini() has run by then, a failed load
// leaves no tree, not the former one.
int MLinkCatalogue::OpenCatalog(const Core::MPathString& file) {
    fini();
    DefaultUser();
    catalogueFile_ = file;
    CatalogueParser parser;
    const int result = parser.Open(file, std::string(userSid_.view()));
    if (result != ParseResult::kRead) return result;
    root_ = parser.TakeTree();
    dump();
    return result;
}

// Unlike a load from a file, this one has no file name to keep and writes no dump.
int MLinkCatalogue::OpenCatalog(Core::MReference<Core::IByteStream> stream) {
    fini();
    DefaultUser();
    catalogueFile_ = Core::MString("");
    CatalogueParser parser;
    const int result = parser.Parse(stream, std::string(userSid_.view()));
    // Lets go of this method's own reference to the stream as soon as the text has been read.
    stream = Core::MReference<Core::IByteStream>();
    if (result == ParseResult::kRead) root_ = parser.TakeTree();
    return result;
}

CatalogueNode* MLinkCatalogue::find(const Core::MPathString& path) const {
    if (!root_ || root_->Empty()) return nullptr;
    // An empty path stands for the first top-level entry; the check above makes sure there is one.
    const Core::MPathString lookedFor = path.Length() == 0 ? Core::MPathString(root_->Top().front()->item.name) : path;
    const int depth = lookedFor.GetDepth();
    const CatalogueNodes* level = &root_->Top();
    CatalogueNode* matched = nullptr;
    // Goes down one level per path part and keeps the last match. For "Root/Docs/sub/file" the
    // depth is 4: "Root" and "Docs" match, "sub" is no child of Docs, so the loop ends and Docs is
    // returned.
    for (int at = 0; at < depth && level != nullptr; ++at) {
        const std::string wanted = AsciiLower(lookedFor.GetLevel(at).view());
        CatalogueNode* found = nullptr;
        // Among siblings whose names differ in ASCII case alone, the first one wins.
        for (const std::unique_ptr<CatalogueNode>& node : *level) {
            if (AsciiLower(node->item.name.view()) == wanted) {
                found = node.get();
                break;
            }
        }
        if (found == nullptr) break;
        matched = found;
        // A node without children ends the descent, whatever is left of the path.
        level = found->children.empty() ? nullptr : &found->children;
    }
    return matched;
}

// Answers 0 when positioned, 1 without a tree and 2 when not even the first level matches. Close()
// comes first, so a failed call leaves no position behind.
int MLinkCatalogue::Open(const Core::MPathString& path, const Core::MString& filter) {
    Close();
    if (!root_) return 1;
    CatalogueNode* node = find(path);
    if (node == nullptr) return 2;
    position_.emplace(*root_, node);
    filter_ = filter;
    // Keeps the path as the caller wrote it, even when a shallower node was found;
    // GetCurrentPath() tells the real place.
    openPath_ = path;
    return 0;
}

void MLinkCatalogue::Close() {
    position_.reset();
    filter_ = Core::MString("");
    openPath_ = Core::MPathString("");
}

bool MLinkCatalogue::First() { return position_ && position_->First(); }
bool MLinkCatalogue::Next() { return position_ && position_->Next(); }
bool MLinkCatalogue::Enter() { return position_ && position_->Enter(); }
bool MLinkCatalogue::Exit() { return position_ && position_->Exit(); }

// The pointer leads into the tree and is good only until the next load or fini().
const CatalogueEntry* MLinkCatalogue::Current() const {
    return position_ && position_->Node() != nullptr ? &position_->Node()->item : nullptr;
}

Core::MString MLinkCatalogue::GetName() { return Current() != nullptr ? Current()->name : Core::MString(""); }
Core::MString MLinkCatalogue::GetDescription() {
    return Current() != nullptr ? Current()->description : Core::MString("");
}
Core::MString MLinkCatalogue::GetURL() { return Current() != nullptr ? Current()->url : Core::MString(""); }

Core::MString MLinkCatalogue::GetURL(int& exists) {
    // Set before the lookup, so that a URL without a file system answers 0.
    exists = 0;
    const Core::MString url = GetURL();
    Core::MReference<Core::IFileSystem> target = Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString(url));
    if (target.IsValid()) exists = target->Exists(Core::MPathString(url)) ? 1 : 0;
    return url;
}

Core::MString MLinkCatalogue::GetProperty(const Core::MString& name) {
    return Current() != nullptr ? Current()->Attribute(AsciiLower(name.view())) : Core::MString("");
}

bool MLinkCatalogue::ExistsProperty(const Core::MString& name) {
    return Current() != nullptr && Current()->HasAttribute(AsciiLower(name.view()));
}

int MLinkCatalogue::ChildCount() { return position_ && position_->Node() ? position_->Node()->ChildCount() : 0; }

Core::MPathString MLinkCatalogue::GetPath() { return openPath_; }

// True as soon as the first level matches, because find() settles for the deepest match:
// "root/nothing" exists when "root" does.
bool MLinkCatalogue::Exists(const Core::MPathString& path) { return root_ && find(path) != nullptr; }

Core::MPathString MLinkCatalogue::GetCurrentPath() {
    if (!position_ || position_->Node() == nullptr) return Core::MPathString("");
    Core::MString path("");
    // Climbs from the node to its top-level entry and puts each name in front: "/Docs" first, then
    // "/Root/Docs".
    for (const CatalogueNode* node = position_->Node(); node != nullptr; node = node->parent)
        path = Core::MString("/") + node->item.name + path;
    return Core::MPathString(path);
}

void MLinkCatalogue::dump() {
    const CatalogueState state{this,
                               std::string(openPath_.view()),
                               std::string(filter_.view()),
                               std::string(GetCurrentPath().view()),
                               std::string(catalogueFile_.view()),
                               std::string(userSid_.view())};
    DumpCatalogue(state, root_.get());
}
