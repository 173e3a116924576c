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

namespace {

constexpr int kSaveJob = 82392992;

// Appends the lines of node and its subtree at depth to out. A ":" node
// writes nothing and gives its children its own depth.
void WriteNode(const NodeRef& node, int depth, std::string& out) {
    const Core::MString name = node->GetName();
    const bool hasChildren = node->HasChildren();
    const bool written = name.Length() == 0 || name[1] != ':';
    if (written) {
        if (name.view().find('\0') != std::string_view::npos)
            Core::Raise(25873310, "Node name cannot be stored: it holds a zero byte");
        const std::string indent(2 * static_cast<size_t>(depth), ' ');
        out += indent;
        out += "<node name=\"";
        out += JobText::EscapeQuotes(name).view();
        out += '"';
        Core::MString value = JobText::EscapeQuotes(node->GetValue());
        if (JobText::IsScrambled(name, value)) value = JobText::Scramble(value, name.Length());
        if (value.view().find('\0') != std::string_view::npos)
            Core::Raise(25873310, std::string("Value cannot be stored: it holds a zero byte, node ") +
                                      std::string(name.view()));
        if (value.Length() > 0) {
            out += " value=\"";
            out += value.view();
            out += '"';
        }
        out += hasChildren ? ">\r\n" : "/>\r\n";
    }
    if (hasChildren) {
        NodeListRef children = node->GetChildren();
        const int childDepth = written ? depth + 1 : depth;
        for (int i = 0; i < children->Count(); ++i) WriteNode(children->Get(i), childDepth, out);
        if (written) {
            out += std::string(2 * static_cast<size_t>(depth), ' ');
            out += "</node>\r\n";
        }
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
        WriteNode(NodeRef(job), 0, text);
        Core::MStringStreamImpl(out).Write(Core::MString(std::string_view(text)));
        if (!closing) PauseAfterSave();
        Core::GetProgressHandler()->EndAction(action);
    });
}
