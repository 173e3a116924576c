#include "CommandProcessor.h"

#include "ItemName.h"

#include "Object/Exception.h"
#include "Object/Shutdown.h"
#include "Object/Trace.h"

#include <atomic>
#include <chrono>

namespace Mail {

namespace {

constexpr int kCommandCode = 58381570;
constexpr int kWaitCode = 86491325;

// A command is handed over and back between two threads: each side first
// looks for the other's answer for about this long before it sleeps, since
// the other side mostly answers within microseconds and waking a sleeping
// thread costs more than that.
constexpr auto kSpinTime = std::chrono::microseconds(200);

// Waits, without sleeping, up to kSpinTime for done.
template <class Done>
void Spin(Done&& done) {
    const auto end = std::chrono::steady_clock::now() + kSpinTime;
    while (!done() && std::chrono::steady_clock::now() < end) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
}

// Folders above this size load ten entries per command once three are loaded.
constexpr int kBulkLoadFrom = 100;
constexpr int kBulkLoadSize = 10;

std::recursive_mutex treeLock;
std::mutex processorMutex;
std::shared_ptr<CommandProcessor> processor;
std::atomic<uint64_t> lastGeneration{0};
// The generation whose tree exists now; changed only under the tree lock.
std::atomic<uint64_t> runningGeneration{0};

class ThreadCloseObserver : public CloseObserver {
public:
    void OnClosing() override { StopCommandProcessor(); }
};
ThreadCloseObserver closeObserver;

// Stops the processor when the library or the program goes, before the
// objects its thread uses are destroyed.
struct StopAtExit {
    ~StopAtExit() {
        HookClosing(nullptr);
        StopCommandProcessor();
    }
} stopAtExit;

int Loaded(const Dir& dir) { return static_cast<int>(dir.children.size()); }

// Whether a folder loads ten entries per command.
bool InBulk(const Dir& dir) { return dir.count > kBulkLoadFrom && Loaded(dir) > 3; }

// Adds node to dir: among the folders (before the first item) or at the end.
// A non-message entry never enters: it is destroyed and the count drops.
Node* AddChild(Dir& dir, std::unique_ptr<Node> node, bool amongFolders) {
    if (IsUnknownObjectName(node->name)) {
        --dir.count;
        return nullptr;
    }
    auto at = dir.children.end();
    if (amongFolders) {
        at = dir.children.begin();
        while (at != dir.children.end() && (*at)->kind == kFolderKind) ++at;
    }
    Node* added = dir.children.insert(at, std::move(node))->get();
    if (dir.count < Loaded(dir)) dir.count = Loaded(dir);
    return added;
}

std::unique_ptr<Node> MakeNode(std::unique_ptr<IOLNode> model) {
    if (auto* folder = dynamic_cast<IOLFolder*>(model.get())) {
        auto dir = std::make_unique<Dir>();
        dir->kind = folder->GetKind();
        dir->icon = folder->GetIcon();
        dir->name = SanitizeName(folder->GetName());
        dir->count = folder->Count();
        model.release();
        dir->folder.reset(folder);
        return dir;
    }
    auto* item = dynamic_cast<IOLItem*>(model.get());
    if (item == nullptr) return nullptr;
    auto file = std::make_unique<File>();
    file->kind = item->GetKind();
    file->icon = item->GetIcon();
    file->name = SanitizeName(item->GetName());
    file->size = item->GetSize();
    model.release();
    file->item.reset(item);
    return file;
}

// Moves dir's model folder on to its next entry and adds that entry. An
// entry that is no message is passed over while the folder has no child yet,
// so that a folder that begins with such entries does not start again.
void LoadNext(Dir& dir) {
    for (bool continuation = false;;) {
        const int loaded = Loaded(dir);
        if (dir.count < 0) {
            dir.folder->First();
            dir.count = dir.folder->Count();
        }
        if (loaded >= dir.count) return;
        const bool moved = loaded == 0 && !continuation ? dir.folder->First() : dir.folder->Next();
        if (!moved) {
            if (loaded < dir.count) dir.count = loaded;  // the folder ended early
            return;
        }
        std::unique_ptr<Node> node = MakeNode(dir.folder->Current());
        if (!node) return;
        if (AddChild(dir, std::move(node), false) != nullptr || Loaded(dir) > 0) return;
        continuation = true;
    }
}

}  // namespace

std::recursive_mutex& TreeLock() { return treeLock; }

CommandProcessor::CommandProcessor() : generation_(++lastGeneration) {
    thread_ = std::thread([this] { Loop(); });
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return ready_; });
}

CommandProcessor::~CommandProcessor() { Stop(); }

void CommandProcessor::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    queued_.notify_all();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

uint64_t CommandProcessor::LoadCommandsRun() const {
    std::lock_guard lock(mutex_);
    return loads_;
}

void CommandProcessor::Loop() {
    {
        std::lock_guard tree(TreeLock());
        std::unique_ptr<IOLFolder> top = MakeDummyRoot();
        root_ = std::make_unique<Dir>();
        root_->kind = top->GetKind();
        root_->icon = top->GetIcon();
        root_->name = top->GetName();
        root_->count = top->Count();
        root_->folder = std::move(top);
        runningGeneration = generation_;
    }
    {
        std::lock_guard lock(mutex_);
        ready_ = true;
    }
    finished_.notify_all();
    for (;;) {
        Spin([this] { return queued_count_ != 0; });
        OLCommand* command = nullptr;
        {
            std::unique_lock lock(mutex_);
            queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) break;  // stopping, and every command is done
            command = queue_.front();
            queue_.pop_front();
            --queued_count_;
        }
        int state = Execute(*command) ? 1 : -1;
        if (const std::string pending = TakePendingError(); !pending.empty()) {
            state = -1;
            command->result = pending;
        }
        {
            std::lock_guard lock(mutex_);
            command->state = state;
        }
        finished_.notify_all();
    }
    std::lock_guard tree(TreeLock());
    runningGeneration = 0;
    root_.reset();
}

bool CommandProcessor::Execute(OLCommand& command) {
    std::lock_guard tree(TreeLock());
    auto* dir = dynamic_cast<Dir*>(command.target);
    auto* file = dynamic_cast<File*>(command.target);
    try {
        switch (command.type) {
            case kLoadCommand:
                if (dir == nullptr) break;
                {
                    std::lock_guard lock(mutex_);
                    ++loads_;
                }
                LoadNext(*dir);
                if (InBulk(*dir))
                    for (int i = 1; i < kBulkLoadSize; ++i) LoadNext(*dir);
                break;
            case kExportCommand:
                if (file != nullptr) command.result = file->item->SaveToTemp();
                break;
            case kImportCommand:
                if (file != nullptr) file->item->Import(command.argument);
                break;
            case kCreateItemCommand:
                if (dir == nullptr) break;
                if (std::unique_ptr<IOLItem> item = dir->folder->AddItem(command.argument)) {
                    auto node = std::make_unique<File>();
                    node->kind = item->GetKind();
                    node->icon = item->GetIcon();
                    node->name = SanitizeName(command.argument);
                    node->size = item->GetSize();
                    node->item = std::move(item);
                    dir->children.push_back(std::move(node));
                    command.made = dir->children.back().get();
                    if (dir->count < Loaded(*dir)) dir->count = Loaded(*dir);
                }
                break;
            case kCreateFolderCommand:
                if (dir == nullptr) break;
                if (std::unique_ptr<IOLFolder> folder = dir->folder->AddFolder(command.argument))
                    command.made = AddChild(*dir, MakeNode(std::move(folder)), true);
                break;
            case kDisplayCommand:
                if (file != nullptr) file->item->Display();
                break;
            default:
                break;
        }
    } catch (...) {
        const std::string text = Core::LogCaught(kCommandCode);
        // A load stays tolerant: the folder just shows fewer entries.
        if (command.type != kLoadCommand) {
            command.result = text;
            return false;
        }
    }
    return true;
}

void CommandProcessor::Run(OLCommand& command) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            command.result = "The mail command processor has stopped";
            command.state = -1;
        } else {
            queue_.push_back(&command);
            ++queued_count_;
        }
    }
    queued_.notify_one();
    Spin([&] { return command.state != 0; });
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return command.state != 0; });
    if (command.state == -1)
        Core::LogError(kWaitCode, command.result);
    else if (Core::SimErr(kWaitCode))
        Core::LogException((std::to_string(kWaitCode) + "," + command.result + " (Simulated Error)").c_str());
}

std::shared_ptr<CommandProcessor> GetCommandProcessor() {
    std::lock_guard lock(processorMutex);
    if (!processor) {
        processor.reset(new CommandProcessor);
        HookClosing(&closeObserver);
    }
    return processor;
}

void StopCommandProcessor() {
    std::shared_ptr<CommandProcessor> stopped;
    {
        std::lock_guard lock(processorMutex);
        stopped = std::move(processor);
    }
    if (stopped) stopped->Stop();
}

uint64_t RunningGeneration() { return runningGeneration; }

Node* ChildAt(CommandProcessor& processor, Dir& dir, int index) {
    // A load that changes neither the children nor the count will not change
    // them the next time either: the folder then ends here.
    for (std::pair<int, int> before{-1, -2};;) {
        {
            std::lock_guard tree(TreeLock());
            if (RunningGeneration() != processor.Generation()) return nullptr;  // dir is gone
            const std::pair<int, int> now{Loaded(dir), dir.count};
            if (dir.count >= 0) {
                if (index >= dir.count || index < 0) return nullptr;
                if (index < Loaded(dir)) return dir.children[static_cast<size_t>(index)].get();
                if (now == before) return nullptr;
            }
            before = now;
        }
        OLCommand load;
        load.type = kLoadCommand;
        load.target = &dir;
        processor.Run(load);
    }
}

Node* FindChild(CommandProcessor& processor, Dir& dir, const std::string& name, bool foldersOnly) {
    const std::string key = NameKey(name);
    for (int position = 0;; ++position) {
        Node* child = ChildAt(processor, dir, position);
        if (child == nullptr) return nullptr;
        std::lock_guard tree(TreeLock());
        if (RunningGeneration() != processor.Generation()) return nullptr;
        if (foldersOnly && child->kind != kFolderKind) return nullptr;
        if (NameKey(child->name) == key) return child;
    }
}

}  // namespace Mail
