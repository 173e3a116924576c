// The mail object model: the folders and messages of the mail store as the
// folder tree (CommandProcessor.h) sees them, whatever store stands behind
// them. Every node is made, used and destroyed on the command processor's
// thread; nothing here locks.
//
// Nodes that Current, AddFolder and AddItem answer belong to the caller.
#pragma once

#include <memory>
#include <string>

namespace Mail {

// Node kinds.
inline constexpr int kFolderKind = 1;
inline constexpr int kItemKind = 2;

// Icon numbers: 0 a plain folder, 1 to 5 the default folders (deleted items,
// drafts, inbox, outbox, sent items), 10 a message, 11 the mailbox.
inline constexpr int kPlainFolderIcon = 0;
inline constexpr int kMessageIcon = 10;
inline constexpr int kMailboxIcon = 11;

class IOLNode {
public:
    virtual ~IOLNode() = default;
    virtual std::string GetName() = 0;
    virtual int GetKind() = 0;
    virtual int GetIcon() = 0;
};

class IOLItem;

// A folder: its subfolders first, then its items.
class IOLFolder : public IOLNode {
public:
    int GetKind() override { return kFolderKind; }
    int GetIcon() override { return kPlainFolderIcon; }
    // A new subfolder of that name; null when none can be made here.
    virtual std::unique_ptr<IOLFolder> AddFolder(const std::string& /*name*/) { return nullptr; }
    // A new, still empty item for the message file of that name; null when
    // the folder takes no items.
    virtual std::unique_ptr<IOLItem> AddItem(const std::string& /*name*/) { return nullptr; }
    // Move to the first or next child; false when there is none.
    virtual bool First() = 0;
    virtual bool Next() = 0;
    // A new node for the current child; null when there is none.
    virtual std::unique_ptr<IOLNode> Current() = 0;
    // How many children the folder believes it has (non-messages included);
    // below 0 while that is not known yet.
    virtual int Count() = 0;
};

// A message.
class IOLItem : public IOLNode {
public:
    int GetKind() override { return kItemKind; }
    int GetIcon() override { return kMessageIcon; }
    // Makes the message the content of the message file at path. Raises on
    // a failure.
    virtual void Import(const std::string& path) = 0;
    // The name of a new temporary message file holding the message; raises on
    // a failure.
    virtual std::string SaveToTemp() = 0;
    // Shows the message to the user.
    virtual void Display() = 0;
    // The message's size in bytes.
    virtual int GetSize() = 0;
};

// The pending error: a failure that the store reports once without raising
// (the store cannot be read). The processor takes it after each command.
void SetPendingError(const std::string& text);
// The pending text, cleared; empty when none is pending.
std::string TakePendingError();

// The top of the model: one folder named "root" whose only child is the
// mailbox, made anew for each folder tree.
std::unique_ptr<IOLFolder> MakeDummyRoot();

}  // namespace Mail
