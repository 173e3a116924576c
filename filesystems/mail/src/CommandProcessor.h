// The one thread per process that owns the mail object model (MailModel.h),
// the folder tree that caches what has been read of it, and the queue of
// commands through which file-system instances on any thread reach it.
//
// The tree grows lazily: a folder's children are loaded by load commands as
// callers ask for them by position (ChildAt), one per command until three are
// loaded, then ten per command in folders of more than 100 entries.
//
// Locking: one process-wide lock (TreeLock) guards the tree. The processor
// holds it while it runs a command; a caller holds it while it reads nodes,
// and never while it waits for a command. A tree lives as long as the
// processor that built it: a caller keeps the generation of the tree its
// nodes came from and checks it (under the lock) before it touches them
// again, so nodes of a stopped processor are never used.
#pragma once

#include "MailModel.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Mail {

struct Node {
    virtual ~Node() = default;
    int kind = 0;
    int icon = 0;
    std::string name;
};

struct File : Node {
    int size = 0;
    std::unique_ptr<IOLItem> item;
};

struct Dir : Node {
    // The number of children the folder is believed to have; below 0 while
    // not known.
    int count = -1;
    // Folders first, then items.
    std::vector<std::unique_ptr<Node>> children;
    std::unique_ptr<IOLFolder> folder;
};

enum CommandType : int {
    kLoadCommand = 0,          // load the next child(ren) of a Dir
    kExportCommand = 1,        // result: a temporary message file holding a File's message
    kImportCommand = 2,        // make the message file named by argument a File's message
    kCreateItemCommand = 3,    // a new File named after argument at the end of a Dir; made: it
    kCreateFolderCommand = 4,  // a new Dir named argument among a Dir's folders; made: it
    kDisplayCommand = 5,       // show a File's message
};

// One request. The caller owns it and waits for it (CommandProcessor::Run).
struct OLCommand {
    int type = kLoadCommand;
    Node* target = nullptr;  // a target of the wrong kind makes the command do nothing
    std::string argument;
    std::string result;      // a failed command's text
    Node* made = nullptr;    // the node a create command added
    std::atomic<int> state{0};  // 0 pending, 1 done, -1 failed; written last
};

class CommandProcessor {
public:
    ~CommandProcessor();
    CommandProcessor(const CommandProcessor&) = delete;
    CommandProcessor& operator=(const CommandProcessor&) = delete;

    // Runs the command on the processor's thread and waits for it. An error
    // raised by the action is logged and the command still counts as done;
    // the command fails (state -1, logged here) when an action, an export, an
    // import or a create made nothing, and when the store reported its
    // pending error.
    void Run(OLCommand& command);

    // The root of the tree ("root", whose one child is the mailbox).
    Dir& Root() { return *root_; }
    // The tree's generation: no two processors of a process share one.
    uint64_t Generation() const { return generation_; }
    // How many load commands this processor has run.
    uint64_t LoadCommandsRun() const;

private:
    friend std::shared_ptr<CommandProcessor> GetCommandProcessor();
    friend void StopCommandProcessor();
    CommandProcessor();
    void Loop();
    // Runs the command's action; false when an export, import, create or
    // display raised (the error is logged).
    bool Execute(OLCommand& command);
    void Stop();

    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable finished_;
    std::deque<OLCommand*> queue_;
    std::atomic<size_t> queued_count_{0};  // the queue's length, for waiting without the lock
    bool stopping_ = false;
    bool ready_ = false;
    uint64_t loads_ = 0;
    std::unique_ptr<Dir> root_;
    uint64_t generation_;
};

// The process's processor, started on first use.
std::shared_ptr<CommandProcessor> GetCommandProcessor();
// Stops the process's processor and destroys its tree; nothing when none
// runs. The next GetCommandProcessor starts a new one with a new tree.
void StopCommandProcessor();
// The generation of the tree that exists now; 0 when none does. Read it
// under TreeLock to know that a tree's nodes may still be touched.
uint64_t RunningGeneration();

// The lock that guards every tree.
std::recursive_mutex& TreeLock();

// The child of dir (a node of processor's tree) at index (0-based), loading
// children through processor as needed; null when the index is not below the
// folder's count, when a load adds nothing, or when that tree is gone. Call
// without holding TreeLock.
Node* ChildAt(CommandProcessor& processor, Dir& dir, int index);

// The first child of dir whose name key equals name's key; with foldersOnly,
// only the folders at the front are looked at. Call without holding TreeLock.
Node* FindChild(CommandProcessor& processor, Dir& dir, const std::string& name, bool foldersOnly);

}  // namespace Mail
