/*
 * Shows a Maildir store on disk as the folders and messages of the mail object model. The root
 * hands out the mailbox, the mailbox the store's top folders, and those their subfolders and
 * messages, each as a new node made by Current. The mailbox and the folders read the disk once,
 * normally at First, and keep that list; until then their Count is -1 and Current has nothing to
 * give. Content leaves through a temporary copy and enters through MaildirStore::Deliver. A store
 * that cannot be read is left as a pending error, not raised.
 */
#include "MaildirModel.h"

#include "ItemName.h"
#include "MessageHeader.h"
#include "TempMessageFiles.h"

#include "Object/Exception.h"
#include "Platform/FileIO.h"
#include "Platform/ProcessLauncher.h"
#include "Platform/System.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <optional>

namespace Mail {

namespace {

constexpr int kExportCode = 71850213;
constexpr int kOpenViewerCode = 71850214;

// The limit applies to the mailbox's own list, default folders included; MaildirFolderNode does
// not apply it to subfolders.
constexpr size_t kMaxFolders = 255;
constexpr uint32_t kViewerWaitMs = 500;

// The default folders in the mailbox's order: the names each may have, and
// its icon number.
struct DefaultFolder {
    std::array<const char*, 2> names;
    int icon;
};
constexpr std::array<DefaultFolder, 5> kDefaultFolders = {{{{"Trash", "Deleted Items"}, 1},
                                                            {{"Drafts", nullptr}, 2},
                                                            {{nullptr, nullptr}, 3},  // the inbox: the root
                                                            {{"Outbox", nullptr}, 4},
                                                            {{"Sent", "Sent Items"}, 5}}};
constexpr int kInboxIcon = 3;
constexpr std::array<const char*, 2> kHiddenFolders = {"Junk", "Spam"};
constexpr char kInboxName[] = "Inbox";

std::mutex pendingMutex;
std::string pendingError;

// The head of a file: read in growing pieces until it holds the end of the
// header block, at most the header read limit.
std::string ReadHead(const std::string& path) {
    Core::Platform::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.IsOpen()) return {};
    std::string head;
    size_t got = 0;
    // The pieces double: with full reads the buffer grows to 4096 and then 12288 bytes, up to the
    // limit, so a short header costs one small read.
    for (size_t piece = 4096; got < kHeaderReadLimit; piece *= 2) {
        head.resize(std::min(got + piece, kHeaderReadLimit));
        const ssize_t n = ::read(file.Get(), head.data() + got, head.size() - got);
        // An interrupted read leaves got as it was, so the next turn reads on from the same place.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Two bytes back are enough, since the longest end mark, LF CR LF, has three. When the
        // first 4096 bytes end in LF and the next piece begins with LF, the search from 4094 finds
        // the pair.
        const size_t from = got > 2 ? got - 2 : 0;  // an end that spans two pieces
        got += static_cast<size_t>(n);
        const std::string_view read(head.data() + from, got - from);
        if (read.find("\n\n") != std::string_view::npos || read.find("\n\r\n") != std::string_view::npos) break;
    }
    head.resize(got);
    return head;
}

std::string CopyToTemp(const std::string& path) {
    // The message is read whole before the temporary file is made, so a failed read leaves no file
    // behind.
    std::string content;
    {
        Core::Platform::FileDescriptor in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (!in.IsOpen()) Core::RaiseWithSystemText(kExportCode, "Unable to read the message " + path, errno);
        if (const int error = Core::Platform::ReadAll(in.Get(), content); error != 0)
            Core::RaiseWithSystemText(kExportCode, "Unable to read the message " + path, error);
    }
    const std::string temp = NewTempName();
    // There is no O_CREAT: the open relies on NewTempName having made the file already.
    Core::Platform::FileDescriptor out(::open(temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    int error = out.IsOpen() ? Core::Platform::WriteAll(out.Get(), content) : errno;
    // Closed by hand because a write error may show only at the close; an error met earlier is the
    // one reported.
    if (const int closed = out.Close(); error == 0) error = closed;
    if (error != 0) {
        ::unlink(temp.c_str());
        Core::RaiseWithSystemText(kExportCode, "Unable to write " + temp, error);
    }
    return temp;
}

// A message: listed from a file, or made for a restore (no file until Import).
class MaildirItem : public IOLItem {
public:
    // mail is false for a file whose header did not parse: it is listed under an "Unknown Object"
    // name, and Import and SaveToTemp do nothing for it.
    MaildirItem(std::string folderPath, std::string name, std::string file, int size, bool mail)
        : folderPath_(std::move(folderPath)), name_(std::move(name)), file_(std::move(file)), size_(size),
          mail_(mail) {}

    std::string GetName() override { return name_; }
    int GetSize() override { return size_; }

    void Import(const std::string& path) override {
        if (!mail_) return;
        // The read state comes from the item's own name: one whose fifth field is "10" is
        // delivered as unread.
        file_ = MaildirStore::Deliver(folderPath_, path, NameSaysRead(name_));
        struct stat info {};
        if (::stat(file_.c_str(), &info) == 0) size_ = static_cast<int>(info.st_size);
    }

    std::string SaveToTemp() override {
        // The name is empty for a file that is no message and for a new item not yet imported, so
        // callers must test for it.
        if (!mail_ || file_.empty()) return {};
        return CopyToTemp(file_);
    }

    void Display() override {
        const std::string copy = SaveToTemp();
        if (copy.empty()) return;
        // The viewer may read the copy long after this returns: it stays in
        // the private temporary folder until the process ends. xdg-open is
        // given half a second to hand it on before the caller goes on.
        Core::Platform::ChildProcess viewer = Core::Platform::ChildProcess::Start({"xdg-open", copy});
        if (!viewer.Started())
            Core::RaiseWithSystemText(kOpenViewerCode, "Unable to start xdg-open for " + copy, viewer.StartError());
        viewer.WaitFor(kViewerWaitMs);
    }

private:
    std::string folderPath_;
    std::string name_;
    std::string file_;
    int size_;
    bool mail_;
};

// A folder of the store (the inbox too).
class MaildirFolderNode : public IOLFolder {
public:
    MaildirFolderNode(std::shared_ptr<const MaildirStore> store, MaildirFolder folder, int icon, bool inbox)
        : store_(std::move(store)), folder_(std::move(folder)), icon_(icon), inbox_(inbox) {}

    std::string GetName() override { return inbox_ ? kInboxName : folder_.name; }
    int GetIcon() override { return icon_; }

    std::unique_ptr<IOLFolder> AddFolder(const std::string& name) override {
        if (inbox_) return nullptr;  // the inbox is the store's root: its folders are the mailbox's
        return std::make_unique<MaildirFolderNode>(store_, store_->MakeFolder(folder_, name), kPlainFolderIcon,
                                                   false);
    }

    std::unique_ptr<IOLItem> AddItem(const std::string& name) override {
        return std::make_unique<MaildirItem>(folder_.path, name, "", 0, true);
    }

    bool First() override {
        // The list is read once per node. Later calls only rewind, so messages that arrive
        // meanwhile show up in a node made anew, not in this one.
        if (!listed_) {
            if (!inbox_) subfolders_ = store_->SubFolders(folder_);
            messages_ = MaildirStore::Messages(folder_.path);
            listed_ = true;
        }
        position_ = 0;
        return position_ < Total();
    }
    bool Next() override {
        // Next on a folder not yet read acts as First. At the end the position stops at Total(),
        // so further calls keep answering false.
        if (!listed_) return First();
        if (position_ < Total()) ++position_;
        return position_ < Total();
    }

    std::unique_ptr<IOLNode> Current() override {
        if (!listed_ || position_ >= Total()) return nullptr;
        if (position_ < subfolders_.size())
            return std::make_unique<MaildirFolderNode>(store_, subfolders_[position_], kPlainFolderIcon, false);
        // Messages follow the subfolders: with two subfolders, position 3 is messages_[1], and the
        // name made for it carries the index 3.
        return MakeListedItem(folder_.path, messages_[position_ - subfolders_.size()], static_cast<int>(position_));
    }

    int Count() override { return listed_ ? static_cast<int>(Total()) : -1; }

private:
    size_t Total() const { return subfolders_.size() + messages_.size(); }

    std::shared_ptr<const MaildirStore> store_;
    MaildirFolder folder_;
    int icon_;
    bool inbox_;
    bool listed_ = false;
    std::vector<MaildirFolder> subfolders_;
    std::vector<MessageFile> messages_;
    size_t position_ = 0;
};

class Mailbox : public IOLFolder {
public:
    explicit Mailbox(std::string root) : root_(std::move(root)) {}

    std::string GetName() override { return "Mailbox"; }
    int GetIcon() override { return kMailboxIcon; }

    bool First() override {
        // Only First runs Init. Before it, Next answers false and Current and AddFolder answer
        // null, as they also do when the store cannot be read.
        Init();
        position_ = 0;
        return position_ < folders_.size();
    }
    bool Next() override {
        if (position_ < folders_.size()) ++position_;
        return position_ < folders_.size();
    }
    std::unique_ptr<IOLNode> Current() override {
        if (position_ >= folders_.size()) return nullptr;
        const Entry& entry = folders_[position_];
        return std::make_unique<MaildirFolderNode>(store_, entry.folder, entry.icon, entry.icon == kInboxIcon);
    }
    int Count() override { return initialised_ ? static_cast<int>(folders_.size()) : -1; }

    std::unique_ptr<IOLFolder> AddFolder(const std::string& name) override {
        if (!store_) return nullptr;
        MaildirFolder top;
        top.path = store_->Root();
        return std::make_unique<MaildirFolderNode>(store_, store_->MakeFolder(top, name), kPlainFolderIcon, false);
    }

private:
    struct Entry {
        MaildirFolder folder;
        int icon;
    };

    void Init() {
        if (initialised_) return;
        // Set before the check, so this mailbox does not try a failing store again: it stays
        // empty, with a Count of 0.
        initialised_ = true;
        auto store = std::make_shared<const MaildirStore>(root_);
        if (const int error = store->Check(); error != 0) {
            // The flag is shared by all mailboxes of the process, so a tree built anew does not
            // report the failure again.
            static std::once_flag reported;
            std::call_once(reported, [&] {
                // ENOTDIR with an existing root gets its own wording, since the system's text
                // would not say which folders are wanted.
                const std::string reason = error == ENOTDIR && ::access(root_.c_str(), F_OK) == 0
                                               ? "it is no Maildir (no cur and new folders)"
                                               : Core::Platform::SystemErrorText(error);
                SetPendingError("Unable to read the mail store " + root_ + ": " + reason);
            });
            return;
        }
        store_ = store;
        std::vector<MaildirFolder> top = store_->TopFolders();
        // Finds a top folder by its exact name and removes it from top, so that what remains are
        // the plain folders. A null name finds nothing, which lets the unused places in
        // kDefaultFolders be passed in as they are.
        auto take = [&](const char* name) -> std::optional<MaildirFolder> {
            for (auto it = top.begin(); name != nullptr && it != top.end(); ++it) {
                if (it->name != name) continue;
                // Copied before the erase, which ends the life of the element that the iterator
                // points to.
                MaildirFolder found = *it;
                top.erase(it);
                return found;
            }
            return std::nullopt;
        };
        for (const DefaultFolder& kind : kDefaultFolders) {
            if (kind.icon == kInboxIcon) {
                MaildirFolder inbox;
                inbox.name = kInboxName;
                inbox.path = store_->Root();
                folders_.push_back({inbox, kInboxIcon});
                continue;
            }
            // The first name wins: where both "Sent" and "Sent Items" exist, "Sent" gets icon 5
            // and "Sent Items" stays in top, to be listed as a plain folder.
            std::optional<MaildirFolder> found = take(kind.names[0]);
            if (!found) found = take(kind.names[1]);
            if (found) folders_.push_back({*found, kind.icon});
        }
        // The folder found is dropped on purpose: the call serves only to remove it from top
        // before the rest is listed.
        for (const char* hidden : kHiddenFolders) take(hidden);
        for (const MaildirFolder& folder : top) {
            if (folders_.size() >= kMaxFolders) break;
            if (folder.name == kInboxName) continue;  // the root stands for the inbox
            folders_.push_back({folder, kPlainFolderIcon});
        }
    }

    std::string root_;
    bool initialised_ = false;
    std::shared_ptr<const MaildirStore> store_;
    std::vector<Entry> folders_;
    size_t position_ = 0;
};

// The top of the model: one child, the mailbox over the configured store.
class DummyRoot : public IOLFolder {
public:
    std::string GetName() override { return "root"; }
    bool First() override { return true; }
    bool Next() override { return false; }
    // Each call makes a new mailbox from the path configured at that moment, and its store is not
    // read until its First.
    std::unique_ptr<IOLNode> Current() override { return MakeMailbox(ConfiguredStorePath()); }
    int Count() override { return 1; }
};

}  // namespace

void SetPendingError(const std::string& text) {
    // There is one place for the text: a later error replaces one that has not been taken.
    std::lock_guard lock(pendingMutex);
    pendingError = text;
}

std::string TakePendingError() {
    std::lock_guard lock(pendingMutex);
    return std::exchange(pendingError, std::string());
}

std::unique_ptr<IOLFolder> MakeDummyRoot() { return std::make_unique<DummyRoot>(); }

std::unique_ptr<IOLFolder> MakeMailbox(const std::string& root) { return std::make_unique<Mailbox>(root); }

std::unique_ptr<IOLItem> MakeListedItem(const std::string& folderPath, const MessageFile& message, int index) {
    struct stat info {};
    // The file may have been moved or removed since the folder was listed; the size is then 0 and
    // the listing goes on.
    const int size = ::stat(message.path.c_str(), &info) == 0 ? static_cast<int>(info.st_size) : 0;
    MessageHeader header;
    // A file that does not parse still becomes a node, so each position of the folder up to its
    // Count has one; the name marks it for dropping.
    if (!ParseMessageHeader(ReadHead(message.path), header))
        return std::make_unique<MaildirItem>(folderPath, UnknownObjectName(index), message.path, size, false);
    // Without a date the third field stays empty: an unread "Hi" from "Ann" at index 3 is named
    // "Hi;Ann;;3;10;.msg".
    const std::string date = header.dateUtc ? LocalTimeText(*header.dateUtc) : std::string();
    return std::make_unique<MaildirItem>(folderPath,
                                         MakeFileName(header.subject, header.sender, date, index, message.unread),
                                         message.path, size, true);
}

}  // namespace Mail
