// SaveJob: the JobNode tree written as job text, and the lossless save of a
// local job file.
#include "JobFile.h"

#include "IO/MStringStreamImpl.h"
#include "JobText.h"
#include "Object/Exception.h"
#include "Progress/IProgressHandler.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "Platform/System.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kSaveJob = 82392992;

// Appends the line that opens node at depth to out: "<node .../>" for a
// node without children, else "<node ...>". Raises for a name or value that
// could not be read back.
void WriteOpening(const NodeRef& node, const Core::MString& name, bool hasChildren, int depth, std::string& out) {
    if (name.view().find('\0') != std::string_view::npos)
        Core::Raise(25873310, "Node name cannot be stored: it holds a zero byte");
    out += std::string(2 * static_cast<size_t>(depth), ' ');
    out += "<node name=\"";
    out += JobText::EscapeQuotes(name).view();
    out += '"';
    Core::MString value = JobText::EscapeQuotes(node->GetValue());
    if (JobText::IsScrambled(name, value)) value = JobText::Scramble(value, name.Length());
    if (value.view().find('\0') != std::string_view::npos)
        Core::Raise(25873310,
                    std::string("Value cannot be stored: it holds a zero byte, node ") + std::string(name.view()));
    if (value.Length() > 0) {
        out += " value=\"";
        out += value.view();
        out += '"';
    }
    out += hasChildren ? ">\r\n" : "/>\r\n";
}

// Appends the lines of root and its subtree to out. A ":" node writes
// nothing and gives its children its own depth. The walk keeps its own
// stack, so that no depth of tree exhausts the thread's; a tree nested
// deeper than the reader takes (kJobDepthLimit) raises.
void WriteTree(const NodeRef& root, std::string& out) {
    struct Level {
        NodeListRef children;  // of a node that has some
        int next = 0;          // the child to write next
        int childDepth = 0;    // the indent of the children
        bool written = false;  // whether the node has lines of its own
        int depth = 0;
    };
    std::vector<Level> open;
    // Two walks: the first writes nothing and only measures the depth, so
    // that a tree too deep is refused before its text (whose indent grows
    // with the square of the depth) is made.
    bool writing = false;
    auto enter = [&](const NodeRef& node, int depth) {
        const Core::MString name = node->GetName();
        const bool hasChildren = node->HasChildren();
        const bool written = name.Length() == 0 || name[1] != ':';
        if (written && !writing && depth >= kJobDepthLimit)
            Core::Raise(25873311, "Job cannot be stored: nodes nested more than " + std::to_string(kJobDepthLimit) +
                                      " levels deep");
        if (written && writing) WriteOpening(node, name, hasChildren, depth, out);
        if (hasChildren) open.push_back(Level{node->GetChildren(), 0, written ? depth + 1 : depth, written, depth});
    };
    for (writing = false;; writing = true) {
        enter(root, 0);
        while (!open.empty()) {
            Level& level = open.back();
            if (level.next < level.children->Count()) {
                const NodeRef child = level.children->Get(level.next++);
                enter(child, level.childDepth);  // may grow open: level is not used after
                continue;
            }
            if (level.written && writing) {
                out += std::string(2 * static_cast<size_t>(level.depth), ' ');
                out += "</node>\r\n";
            }
            open.pop_back();
        }
        if (writing) return;
    }
}

// The pause after a save: five rounds after a gap of more than a second since
// the last save, one otherwise. Pending events are handled only on the GUI
// thread, and a save started from those events does not pause again.
void PauseAfterSave() {
    static std::atomic<bool> saved{false};
    static std::atomic<uint32_t> lastSave{0};
    thread_local bool pausing = false;
    if (pausing) return;
    pausing = true;
    const uint32_t now = Core::Platform::TickCount();
    if (!saved.exchange(true)) lastSave = now;
    const int rounds = now - lastSave.load() > 1000 ? 5 : 1;  // wrapping difference
    QCoreApplication* application = QCoreApplication::instance();
    const bool onGuiThread = application != nullptr && QThread::currentThread() == application->thread();
    for (int i = 0; i < rounds; ++i) {
        if (onGuiThread) QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    lastSave = Core::Platform::TickCount();
    pausing = false;
}

}  // namespace

void SaveJob(JobNodeRef job, Core::MReference<Core::IByteStream> out) {
    Core::Guarded(kSaveJob, [&] {
        const bool closing = Core::IObjectRegistry::GetInstance()->GetString("closing") == Core::MString("1");
        if (!job.IsValid()) Core::Raise(96668842, "no job selected");
        Core::MReference<Core::IProgressAction> action =
            Core::GetProgressHandler()->StartAction(Core::MString("Saving ") + job->GetName());

        std::string text;
        WriteTree(NodeRef(job), text);
        Core::MStringStreamImpl(out).Write(Core::MString(std::string_view(text)));
        if (!closing) PauseAfterSave();
        Core::GetProgressHandler()->EndAction(action);
    });
}
