// The mail object model over a Maildir (MaildirStore.h): the mailbox, its
// folders and their messages.
//
// The mailbox shows the default folders that exist, in this order: deleted
// items ("Trash" or "Deleted Items"), drafts ("Drafts"), the inbox (the
// store's root, shown as "Inbox"), outbox ("Outbox") and sent items ("Sent"
// or "Sent Items"); then the other top-level folders sorted by name, at most
// 255 folders in all. "Junk" and "Spam" are not shown.
//
// A folder's children are its subfolders, then its message files in file-name
// order. A file whose text has no header block is no message: it is named
// "Unknown Object [<index>]", which the folder tree drops.
#pragma once

#include "MailModel.h"
#include "MaildirStore.h"

#include <memory>
#include <string>
#include <vector>

namespace Mail {

// The mailbox over the store at root. Its first First reads the store; a
// store that cannot be read leaves it without folders and sets the pending
// error (once per process) with the store's path and the reason.
std::unique_ptr<IOLFolder> MakeMailbox(const std::string& root);

// The item that a listing makes for message (index: its position in the
// folder, the subfolders counted first).
std::unique_ptr<IOLItem> MakeListedItem(const std::string& folderPath, const MessageFile& message, int index);

}  // namespace Mail
