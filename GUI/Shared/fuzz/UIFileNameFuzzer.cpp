// Arbitrary bytes as the name (and the display name) of a file-tree node in
// a tree whose job records it and its parent: every column and the state.
#include "JobNode.h"
#include "NodeKind.h"
#include "UIFile.h"
#include "XFSNode.h"

#include "Object/Exception.h"

#include <cstdint>
#include <string>

namespace {

void AskEverything(const UIFileRef& node) {
    for (const char* column : {"Name", "InFolder", "From", "Sent", "Type", "Size", "Icon", "StateIcon", "Other"})
        (void)node->GetColumn(column);
    (void)node->FileState();
    (void)node->GetURL();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool setUp = [] {
        Core::SetLogDir("%off%");
        return true;
    }();
    (void)setUp;
    const std::string name(reinterpret_cast<const char*>(data), size);
    if (name.empty()) return 0;  // no node has an empty name
    const Core::MString text{std::string_view(name)};

    JobNodeRef jobs(new JobNode("jobs", NodeRef()));
    JobNodeRef job(new JobNode("daily", NodeRef(jobs)));
    UIFileSessionRef session(new UIFileSession(nullptr, job));
    XFSNodeRef root(new XFSNode("Sources", NodeRef()));
    root->SetSession(session);
    UIFileRef top(new UIFile("file://", NodeRef(root), session));
    UIFileRef folder(new UIFile("Docs", NodeRef(top), UIFileSessionRef()));
    UIFileRef file(new UIFile(text, NodeRef(folder), UIFileSessionRef()));
    file->SetFolder(size % 2 == 0);
    NodeAs<JobNode>(job->AddNode(Core::MPathString("Sources/include"), ""))->AddNode(folder->SelectionPath(), "include");
    NodeAs<JobNode>(job->AddNode(Core::MPathString("Sources/exclude"), ""))->AddNode(file->SelectionPath(), "exclude");
    AskEverything(file);
    UIFileRef shown(new UIFile("plain", NodeRef(folder), UIFileSessionRef()));
    shown->SetAltName(text);
    AskEverything(shown);
    // Parents and children hold each other: the trees go by Delete.
    top->Delete();
    jobs->UnloadChildren();
    return 0;
}
