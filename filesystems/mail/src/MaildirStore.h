// The Maildir on disk: its folders in either layout, its message files, and
// delivering a new message.
//
// A maildir is a folder with "cur", "new" and "tmp". The store's root is the
// inbox. Its other folders lie in one of two layouts:
// - dot-separated (Maildir++, as IMAP servers keep it): every folder is a
//   maildir ".A.B" beside "cur" in the root, "A" and "B" the levels of its
//   name in modified UTF-7;
// - nested: every folder is a maildir "A" in the root, its subfolders
//   maildirs inside it ("A/B").
// A store counts as nested when its root holds a maildir of a plain name and
// none of a dotted one; every other store (an empty one too) is dot-separated.
//
// Messages are the files of "cur" and "new". Delivery writes the message to
// "tmp" and renames it into "new" (unread) or into "cur" with the read flag,
// so no reader ever sees a part of it and no lock is needed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Mail {

// One folder of the store.
struct MaildirFolder {
    std::string name;   // as the user reads it (UTF-8)
    std::string path;   // the maildir; it may be missing for a level of the dot layout that holds none
    std::string level;  // dot layout: the encoded levels joined by "." ("Work.2024"); empty for the inbox
};

// One message file.
struct MessageFile {
    std::string path;  // the file
    std::string fileName;
    bool unread = false;  // in "new", or in "cur" without the "S" flag
};

class MaildirStore {
public:
    // The store at root (an existing folder or not).
    explicit MaildirStore(std::string root);

    const std::string& Root() const { return root_; }
    bool Nested() const { return nested_; }

    // 0 when the root is a maildir that can be read, else the errno of the
    // reason (ENOTDIR for a folder that is no maildir).
    int Check() const;

    // The folders directly inside folder (the root's for the inbox, see
    // TopFolders), sorted by name.
    std::vector<MaildirFolder> SubFolders(const MaildirFolder& folder) const;
    // The folders at the top of the store, sorted by name.
    std::vector<MaildirFolder> TopFolders() const;

    // Makes the folder name inside parent (at the top for the inbox);
    // answers it, or raises when it cannot be made or name cannot be a
    // folder's name here.
    MaildirFolder MakeFolder(const MaildirFolder& parent, const std::string& name) const;

    // The message files of folder in file-name order.
    static std::vector<MessageFile> Messages(const std::string& folderPath);

    // Delivers a copy of the file at source into the maildir folderPath
    // (made when missing), read or unread; answers the new file's path.
    // Raises on a failure, leaving nothing behind.
    static std::string Deliver(const std::string& folderPath, const std::string& source, bool read);

private:
    std::string root_;
    bool nested_ = false;
};

// The store that the setting "mail/store" names, with its path variables
// expanded and a leading "~/" standing for the home folder; "~/Maildir"
// when the setting is empty.
std::string ConfiguredStorePath();

}  // namespace Mail
