// The selection state of a file-tree node in its session's job.
#include "UIFile.h"

#include "JobNode.h"
#include "NodeKind.h"

#include "Object/Exception.h"
#include "Object/ScopeLock.h"

#include <cerrno>

namespace {

constexpr int kFileState = 44143947;
constexpr int kFileStateLock = 77878071;
constexpr int kFileStateSteps = 25968135;
constexpr int kExclusionWalk = 21162801;
constexpr int kInclusionWalk = 46918787;
constexpr int kNoSession = 34408906;

// Where one walk down a source list ended.
struct Walk {
    Core::MString decided;  // "<word>", "<word>_sub" or "" when nothing decided
    bool wholePath = false; // every level of the path is recorded in the list
};

// Gives a null reference when the list is missing or its node is not a JobNode. WalkList accepts
// that: its loop does not start, so a missing list neither decides nor counts as a whole path.
NodeRef ListRoot(const JobNodeRef& job, const char* path) {
    NodeRef root = job->FindNode(Core::MString(path), false);
    return NodeAs<JobNode>(root) != nullptr ? root : NodeRef();
}

// Follows path's names down from root; the first level valued word decides.
Walk WalkList(const NodeRef& root, const NodeListRef& path, const Core::MString& word) {
    Walk walk;
    NodeRef current = root;
    const int n = path->Count();
    int level = 0;
    for (; level < n && current.IsValid(); ++level) {
        NodeRef child = current->FindChild(path->Get(level)->GetName());
        current = NodeAs<JobNode>(child) != nullptr ? child : NodeRef();
        // The test runs on the way down, so a marked ancestor decides before deeper levels are
        // looked at. For a path of three names with the second valued "exclude", level is 1, which
        // is below 2, and the result is "exclude_sub"; on the third name it would be plain
        // "exclude".
        if (current.IsValid() && current->GetValue() == word) {
            walk.decided = level < n - 1 ? word + Core::MString("_sub") : word;
            return walk;
        }
    }
    // The level count alone is not enough: when the last name has no child, level still reaches n
    // but current is null.
    walk.wholePath = level == n && current.IsValid();
    return walk;
}

}  // namespace

Core::MString UIFile::FileState() {
    return Core::Guarded(kFileState, [&]() -> Core::MString {
        Core::ObjScopeLock lock(GetId32(), kFileStateLock);
        if (!session_.IsValid()) Core::RaiseWithSystemText(kNoSession, "session not initialized", errno);
        const JobNodeRef job = session_->GetJob();
        // A session without a job is an ordinary state and gives "", while a missing session
        // raises.
        if (!job.IsValid()) return Core::MString("");
        return Core::Guarded(kFileStateSteps, [&]() -> Core::MString {
            const NodeRef include = ListRoot(job, "Sources/include");
            const NodeRef exclude = ListRoot(job, "Sources/exclude");
            const NodeListRef path = SelectionPath();
            const Walk excluded =
                Core::Guarded(kExclusionWalk, [&] { return WalkList(exclude, path, Core::MString("exclude")); });
            // Exclusion is asked first and returns at once, so an excluded ancestor wins even
            // where the include list marks the node itself.
            if (excluded.decided.Length() > 0) return excluded.decided;
            const Walk included =
                Core::Guarded(kInclusionWalk, [&] { return WalkList(include, path, Core::MString("include")); });
            if (included.decided.Length() > 0) return included.decided;
            // Nothing marked the path, but the list goes on through it, so the node lies above or
            // at recorded entries. When both lists contain the whole path, the include list wins.
            if (included.wholePath) return Core::MString("include_par");
            if (excluded.wholePath) return Core::MString("exclude_par");
            return Core::MString("");
        });
    });
}
