// The file system of the URL scheme "outlook": the user's mail store as
// folders of message files.
//
//     outlook://Agents/Microsoft Outlook                    the top: "Mailbox"
//     outlook://Agents/Microsoft Outlook/Mailbox/Inbox      a folder
//     .../Mailbox/Inbox/Hello;Ann;2024-01-02 10_20_30;0;00;.msg   a message
//
// The prefix "Agents/Microsoft Outlook" (the place of the mail source in the
// offered source tree) is dropped from every path that begins with it. Names
// are compared by their key (ItemName.h): a message matches by subject,
// sender and date, a folder by its exact name.
//
// Every instance of a process shares one folder tree and one command
// processor (CommandProcessor.h); an instance holds its opened folder and
// its listing position and serves one thread at a time. After a "shutdown"
// an instance answers as one that is not opened until it is opened again.
// Listing never fails because of the store: a store that cannot be read
// shows an empty mailbox, and the reason is logged once.
#pragma once

#include "CommandProcessor.h"

#include "IO/IFileSystem.h"

#include <cstdint>
#include <memory>
#include <string>

class MFSOutlook : public Core::IFileSystem {
public:
    MFSOutlook();
    ~MFSOutlook() override;

    // "Icon" is the entry's index in the icon source of the selection trees
    // (IconTable.h), in decimal; the empty text while no icon source is
    // registered. Asking any key adds the entry's icon to the source.
    Core::MString GetValue(const Core::MString& key) override;

    // 0 when every level of path names a folder, else -1 (the folder reached
    // last stays current, which "open" needs after opening a message's path).
    // The empty path answers 0 and changes nothing; opening the same path
    // again answers what the first Open answered.
    int Open(const Core::MPathString& path, const Core::MString& mode) override;
    void Close() override;
    // Raise "No folder opened" when no folder was ever opened. After an Open
    // there is no current entry until First.
    bool First() override;
    bool Next() override;
    Core::MString GetName() override;
    // The prefix joined with the opened path.
    Core::MPathString GetPath() override;
    bool Exists(const Core::MPathString& path) override;
    // A message's size in bytes; 0 for a folder.
    int64_t GetSize() override;
    // Leaves the three times as they are.
    void GetTimes(Core::MFileTime& creation, Core::MFileTime& lastAccess, Core::MFileTime& lastWrite) override;
    // "d" for a folder, empty for a message.
    Core::MString GetAttrib() override;
    // "r" in mode reads the message at path: a name alone in the current
    // folder, a path with folders in its own folder (opened first when it is
    // not the current one). Any other mode writes a new message there,
    // making the folders on the way; the message is delivered when the stream
    // closes. A path where no message can be (the mailbox) raises "Unable to
    // open item: ".
    Core::MReference<Core::IByteStream> OpenStream(const Core::MPathString& path, const Core::MString& mode) override;
    // Raises "Not implemented": nothing is deleted.
    int Delete(const Core::MPathString& path) override;
    // "open": shows the message whose path was opened last. "shutdown": stops
    // the command processor and drops the tree. "mkdir" makes the folders of
    // its argument. Every command answers the empty text.
    Core::MString Command(const Core::MString& command, const Core::MString& argument) override;

private:
    // The entry at the listing position, or null; call without the tree lock.
    Mail::Node* Entry();
    // Walks from the root to the folder at path, creating the missing
    // folders; the folder reached (where one could not be made, the last one
    // that could).
    Mail::Dir* MakeFolders(Mail::CommandProcessor& processor, const std::string& path);
    Core::MReference<Core::IByteStream> OpenReadStream(const std::string& path);
    Core::MReference<Core::IByteStream> OpenWriteStream(const std::string& path);

    std::string path_;         // the path of the last Open, prefix removed
    std::string folderPath_;   // the path of the current folder
    bool opened_ = false;
    int openResult_ = -1;
    int position_ = -1;  // the listing position; -1 until First after an Open
    Mail::Dir* current_ = nullptr;  // a node of the tree of generation_
    uint64_t generation_ = 0;
    std::shared_ptr<Mail::CommandProcessor> processor_;  // the one that built that tree
};
