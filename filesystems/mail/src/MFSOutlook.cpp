/*
 * Presents the shared mail tree as a file system: paths are walked from the root folder by folder,
 * entries are listed by position, and messages are read and written through temporary files. Open
 * sets the current folder, after which First and Next move the position that GetName, GetSize,
 * GetAttrib and GetValue look at through Entry. Work on the store goes to the command processor by
 * way of Run. A shutdown can drop the tree between two calls, so an instance remembers the
 * generation of its tree and compares it with the running one to tell whether its nodes still
 * exist.
 */
#include "MFSOutlook.h"

#include "IconTable.h"
#include "MItemStream.h"
#include "TempMessageFiles.h"

#include "Object/Exception.h"

#include <cerrno>
#include <vector>

namespace {

using Core::MString;
using Mail::CommandProcessor;
using Mail::Dir;
using Mail::File;
using Mail::Node;
using Mail::OLCommand;

constexpr int kConstructorCode = 18667403;
constexpr int kOpenCode = 33510092;
constexpr int kCloseCode = 55121601;
constexpr int kFirstCode = 80580427;
constexpr int kNextCode = 29135469;
constexpr int kGetNameCode = 42963230;
constexpr int kGetSizeCode = 64219024;
constexpr int kGetTimesCode = 48634746;
constexpr int kGetAttribCode = 61345157;
constexpr int kExistsCode = 51837126;
constexpr int kDeleteCode = 34219421;
constexpr int kNoFolderCode = 39341994;
constexpr int kNotImplementedCode = 74458673;
constexpr int kOpenStreamCode = 46374158;
constexpr int kNoItemCode = 38437860;

constexpr std::string_view kPrefix = "Agents/Microsoft Outlook";

std::string WithoutPrefix(const Core::MPathString& path) {
    // "Agents/Microsoft Outlook/Mailbox/Inbox" becomes "Mailbox/Inbox". The bare prefix becomes
    // the empty text, which stands for the root.
    std::string_view text = path.view();
    if (text.starts_with(kPrefix)) text.remove_prefix(kPrefix.size());
    if (text.starts_with('/')) text.remove_prefix(1);
    return std::string(text);
}

std::vector<std::string> Components(const std::string& path) {
    std::vector<std::string> parts;
    size_t from = 0;
    while (from < path.size()) {
        const size_t slash = path.find('/', from);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        // Empty parts are skipped, so "Mailbox//Inbox/" gives the same two components as
        // "Mailbox/Inbox".
        if (end > from) parts.push_back(path.substr(from, end - from));
        from = end + 1;
    }
    return parts;
}

// The folder part of a path ("" for a name alone) and its last component.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}
std::string LastOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether the node may be touched: its tree is the one of generation.
bool Alive(uint64_t generation) { return generation != 0 && Mail::RunningGeneration() == generation; }

// What a command came to.
struct Outcome {
    int state;
    std::string result;
    Node* made;
};

Outcome Run(CommandProcessor& processor, int type, Node* target, std::string argument = {}) {
    OLCommand command;
    command.type = type;
    command.target = target;
    command.argument = std::move(argument);
    processor.Run(command);
    return {command.state, command.result, command.made};
}

// The root of processor's tree; null once that tree is gone (a shutdown on
// another thread).
Dir* RootOf(CommandProcessor& processor) {
    // The generation is checked and the root read under one hold of the lock, so that the tree
    // checked is the tree read.
    std::lock_guard tree(Mail::TreeLock());
    return Alive(processor.Generation()) ? &processor.Root() : nullptr;
}

// The folder child of dir named like component: the walk stops at the first
// child that is no folder.
Dir* FolderChild(CommandProcessor& processor, Dir& dir, const std::string& component) {
    return dynamic_cast<Dir*>(Mail::FindChild(processor, dir, component, true));
}

}  // namespace

MFSOutlook::MFSOutlook() { Core::Guarded(kConstructorCode, [&] { SetName("MFSOutlook"); }); }

MFSOutlook::~MFSOutlook() = default;

MString MFSOutlook::GetValue(const MString& key) {
    // Entry runs before the lock is taken, because it must not be called with the tree lock held.
    // That leaves a gap in which a shutdown may drop the tree, hence the second generation check
    // under the lock. GetName and GetAttrib follow the same order.
    Node* entry = Entry();
    int icon = 0;
    {
        std::lock_guard tree(Mail::TreeLock());
        if (entry == nullptr || !Alive(generation_)) return MString("");
        icon = entry->icon;
    }
    // The entry's icon joins the source whichever value is asked first.
    const int index = Mail::IconIndex(icon);
    return key == MString("Icon") && index >= 0 ? MString(index) : MString("");
}

int MFSOutlook::Open(const Core::MPathString& path, const MString& /*mode*/) {
    return Core::Guarded(kOpenCode, [&] {
        const std::shared_ptr<CommandProcessor> processor = Mail::GetCommandProcessor();
        if (path.Length() == 0) return 0;
        const std::string wanted = WithoutPrefix(path);
        // The top has the empty path once the prefix is gone, so it is walked anew at each Open.
        // Another path skips the walk when it is repeated within one generation; a new generation
        // forces it, since current_ would point into the old tree.
        if (!wanted.empty() && wanted == path_ && generation_ == processor->Generation()) return openResult_;
        path_ = wanted;
        folderPath_.clear();
        opened_ = false;
        position_ = -1;
        // Set to failure before the walk, so that each early return below leaves -1 as the
        // remembered answer.
        openResult_ = -1;
        generation_ = processor->Generation();
        processor_ = processor;
        current_ = RootOf(*processor);
        if (current_ == nullptr) return -1;
        for (const std::string& component : Components(wanted)) {
            Dir* next = FolderChild(*processor, *current_, component);
            // current_ and folderPath_ keep the last folder reached. For
            // "Mailbox/Inbox/Hello;Ann;;0;00;.msg" the walk ends here with current_ on the inbox
            // and folderPath_ at "Mailbox/Inbox".
            if (next == nullptr) return -1;
            current_ = next;
            folderPath_ += folderPath_.empty() ? component : "/" + component;
        }
        opened_ = true;
        openResult_ = 0;
        return 0;
    });
}

void MFSOutlook::Close() {
    // Only the listing ends. current_ and folderPath_ stay, so OpenReadStream can still find a
    // message by its bare name.
    Core::Guarded(kCloseCode, [&] { opened_ = false; });
}

bool MFSOutlook::First() {
    return Core::Guarded(kFirstCode, [&] {
        // An instance without a current folder raises, while one that is closed, or whose Open
        // stopped on the way, merely lists nothing.
        if (current_ == nullptr) Core::Raise(kNoFolderCode, "No folder opened");
        if (!opened_) return false;
        position_ = 0;
        return Entry() != nullptr;
    });
}

bool MFSOutlook::Next() {
    return Core::Guarded(kNextCode, [&] {
        if (current_ == nullptr) Core::Raise(kNoFolderCode, "No folder opened");
        if (!opened_) return false;
        // Straight after an Open the position is -1, so Next then lands on entry 0 just as First
        // does.
        ++position_;
        return Entry() != nullptr;
    });
}

Node* MFSOutlook::Entry() {
    if (current_ == nullptr || !opened_ || position_ < 0 || !processor_ || Mail::RunningGeneration() != generation_)
        return nullptr;  // not listing yet, or opened before a shutdown
    return Mail::ChildAt(*processor_, *current_, position_);
}

MString MFSOutlook::GetName() {
    return Core::Guarded(kGetNameCode, [&] {
        Node* entry = Entry();
        std::lock_guard tree(Mail::TreeLock());
        return entry != nullptr && Alive(generation_) ? MString(std::string_view(entry->name)) : MString("");
    });
}

Core::MPathString MFSOutlook::GetPath() {
    return Core::MPathString(MString(std::string_view(kPrefix))) + Core::MPathString(MString(std::string_view(path_)));
}

bool MFSOutlook::Exists(const Core::MPathString& path) {
    return Core::Guarded(kExistsCode, [&] {
        const std::shared_ptr<CommandProcessor> processor = Mail::GetCommandProcessor();
        const std::vector<std::string> components = Components(WithoutPrefix(path));
        // The walk keeps to local variables, so asking does not disturb the opened folder or the
        // listing. The empty path names the root itself.
        Node* at = RootOf(*processor);
        for (size_t i = 0; at != nullptr && i < components.size(); ++i) {
            auto* dir = dynamic_cast<Dir*>(at);
            if (dir == nullptr) return false;
            // Each component but the last must be a folder; the last may be a message too. For
            // "Mailbox/Inbox" the flag is true at "Mailbox" and false at "Inbox".
            at = Mail::FindChild(*processor, *dir, components[i], i + 1 < components.size());
            if (at == nullptr) return false;
        }
        return at != nullptr;
    });
}

int64_t MFSOutlook::GetSize() {
    return Core::Guarded(kGetSizeCode, [&]() -> int64_t {
        Node* entry = Entry();
        std::lock_guard tree(Mail::TreeLock());
        const auto* file = dynamic_cast<const File*>(entry);
        return file != nullptr && Alive(generation_) ? file->size : 0;
    });
}

void MFSOutlook::GetTimes(Core::MFileTime& /*creation*/, Core::MFileTime& /*lastAccess*/,
                          Core::MFileTime& /*lastWrite*/) {
    Core::Guarded(kGetTimesCode, [] {});
}

MString MFSOutlook::GetAttrib() {
    return Core::Guarded(kGetAttribCode, [&] {
        Node* entry = Entry();
        std::lock_guard tree(Mail::TreeLock());
        return entry != nullptr && Alive(generation_) && entry->kind == Mail::kFolderKind ? MString("d") : MString("");
    });
}

Core::MReference<Core::IByteStream> MFSOutlook::OpenStream(const Core::MPathString& path, const MString& mode) {
    return Core::Guarded(kOpenStreamCode, [&] {
        const std::string item = WithoutPrefix(path);
        return mode.Pos('r') > 0 ? OpenReadStream(item) : OpenWriteStream(item);
    });
}

Core::MReference<Core::IByteStream> MFSOutlook::OpenReadStream(const std::string& path) {
    // A name alone is one of the current folder's entries, as a listing
    // hands it on; a path with folders names its own folder.
    const bool named = path.find('/') == std::string::npos;
    const std::string folder = FolderOf(path);
    // With "Mailbox/Inbox" open, both a bare name and "Mailbox/Inbox/name" are served from
    // current_, provided its tree is still the running one. Otherwise the Open below makes the
    // message's folder the current one and resets the listing position.
    const bool here = current_ != nullptr && (named || folder == folderPath_) &&
                      generation_ == Mail::GetCommandProcessor()->Generation();
    // The root is asked for as "/", because Open takes an empty path as a request to change
    // nothing and would answer 0 without walking.
    if (!here && Open(Core::MPathString(MString(std::string_view(folder.empty() ? "/" : folder))), MString("")) != 0)
        Core::Raise(kNoItemCode, "Unable to open item: " + path);
    std::shared_ptr<CommandProcessor> processor = Mail::GetCommandProcessor();
    auto* file = current_ != nullptr ? dynamic_cast<File*>(Mail::FindChild(*processor, *current_, LastOf(path), false))
                                     : nullptr;
    if (file == nullptr) Core::Raise(kNoItemCode, "Unable to open item: " + path);
    const Outcome exported = Run(*processor, Mail::kExportCommand, file);
    // The result is tested as well as the state, because MaildirItem::SaveToTemp answers an empty
    // name, without raising, for an entry that holds no message.
    if (exported.state != 1 || exported.result.empty()) Core::Raise(kNoItemCode, "Unable to open item: " + path);
    return Core::MReference<Core::IByteStream>(
        new MItemStream(folderPath_, exported.result, nullptr, processor->Generation(), false, false));
}

Dir* MFSOutlook::MakeFolders(CommandProcessor& processor, const std::string& path) {
    Dir* at = RootOf(processor);
    if (at == nullptr) return nullptr;
    for (const std::string& component : Components(path)) {
        if (Dir* found = FolderChild(processor, *at, component)) {
            at = found;
            continue;
        }
        const Outcome made = Run(processor, Mail::kCreateFolderCommand, at, component);
        // When no folder is made, at stays where it is. The inbox takes no subfolders, so
        // "Mailbox/Inbox/Old" ends at the inbox.
        if (auto* created = dynamic_cast<Dir*>(made.made)) at = created;
    }
    return at;
}

Core::MReference<Core::IByteStream> MFSOutlook::OpenWriteStream(const std::string& path) {
    std::shared_ptr<CommandProcessor> processor = Mail::GetCommandProcessor();
    Dir* folder = MakeFolders(*processor, FolderOf(path));
    // The new message is the one this command makes, never an older one of
    // the same subject, sender and date.
    const Outcome created = Run(*processor, Mail::kCreateItemCommand, folder, LastOf(path));
    auto* target = dynamic_cast<File*>(created.made);
    // State -1 is let through with a null target: the stream is still handed out, and its Close
    // raises. Another state without a message, as for a path directly in the mailbox, which takes
    // no items, raises at once.
    if (target == nullptr && created.state != -1) Core::Raise(kNoItemCode, "Unable to open item: " + path);
    return Core::MReference<Core::IByteStream>(
        new MItemStream(path, Mail::NewTempName(), target, processor->Generation(), true, created.state == -1));
}

int MFSOutlook::Delete(const Core::MPathString& /*path*/) {
    return Core::Guarded(kDeleteCode, []() -> int { Core::RaiseWithSystemText(kNotImplementedCode, "Not implemented", errno); });
}

MString MFSOutlook::Command(const MString& command, const MString& argument) {
    if (command == MString("shutdown")) {
        // The processor is shared, so this ends the tree for every instance in the process; the
        // others notice by their generation.
        Mail::StopCommandProcessor();
    } else if (command == MString("open")) {
        std::shared_ptr<CommandProcessor> processor = Mail::GetCommandProcessor();
        if (current_ != nullptr && generation_ == processor->Generation()) {
            // For a message path Open has answered -1 but left the message's folder current, so
            // the last component is looked up there.
            Node* entry = Mail::FindChild(*processor, *current_, LastOf(path_), false);
            Run(*processor, Mail::kDisplayCommand, entry);
        }
    } else if (command == MString(Core::kMakeFolderCommand)) {
        MakeFolders(*Mail::GetCommandProcessor(), WithoutPrefix(Core::MPathString(argument)));
    }
    return MString("");
}
