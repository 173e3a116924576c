// What the editor selects is what the engine backs up: a job made by "state"
// commands on a tree over a real folder, saved as the editor saves it and run
// by the staged job program, copies exactly the selected files.
#include "JobFile.h"
#include "JobNode.h"
#include "JobWorld.h"
#include "NodeKind.h"
#include "UIFile.h"
#include "XFSNode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace fs = std::filesystem;
using E2E::JobWorld;

namespace {

// The node at relative below top, each folder on the way listed in full.
NodeRef NodeAt(const UIFileRef& top, const std::string& relative) {
    NodeRef node(top);
    for (size_t start = 0; node.IsValid() && start <= relative.size();) {
        const size_t slash = std::min(relative.find('/', start), relative.size());
        node->LoadChildren(true);
        node = node->FindChild(Core::MString(relative.substr(start, slash - start).c_str()));
        start = slash + 1;
    }
    return node;
}

// The regular files below root, relative to it, the target's own records left out.
std::set<std::string> FilesBelow(const std::string& root) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) {
            const std::string relative = fs::relative(entry.path(), root).string();
            if (relative.find("cw20_a9f8002ac1372211") == std::string::npos) files.insert(relative);
        }
    return files;
}

}  // namespace

TEST(SelectionJobRun, AJobMadeByStateCommandsBacksUpExactlyTheSelection) {
    JobWorld world;
    const std::string source = world.Path("src");
    for (const char* file : {"data/Docs/a.txt", "data/Docs/b.txt", "data/Docs/sub/c.txt", "data/Music/m.mp3",
                             "data/Music/m2.mp3", "data/top.txt"})
        E2E::WriteSampleFile(source + "/" + file, 500, 7);

    JobNodeRef jobs(new JobNode("jobs", NodeRef()));
    JobNodeRef job(new JobNode("daily", NodeRef(jobs)));
    job->AddNode(Core::MPathString("Targets/001/Location"), Core::MString(("file://" + world.Path("out")).c_str()));
    job->AddNode(Core::MPathString("Targets/001/Format"), "NATIVE");
    UIFileSessionRef session(new UIFileSession(nullptr, job));
    XFSNodeRef root(new XFSNode("Sources", NodeRef()));
    root->SetSession(session);
    UIFileRef top(new UIFile(Core::MString(("file://" + source).c_str()), NodeRef(root), session));

    NodeAt(top, "data/Docs")->Command("state", "left");
    EXPECT_EQ(NodeAt(top, "data/Docs/a.txt")->GetColumn("StateIcon"), Core::MString("3"));
    EXPECT_EQ(NodeAt(top, "data")->GetColumn("StateIcon"), Core::MString("2"));
    NodeAt(top, "data/Docs/a.txt")->Command("state", "left");  // Docs gives way to its other children
    NodeAt(top, "data/Music")->Command("state", "left");
    NodeAt(top, "data/Music/m2.mp3")->Command("state", "right");
    EXPECT_EQ(NodeAs<UIFile>(NodeAt(top, "data/Music/m2.mp3"))->FileState(), Core::MString("exclude"));

    SaveJobFile(job, Core::MString((world.JobDir() + "/daily.xml").c_str()));
    ASSERT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");

    const std::string copied = world.Path("out") + source;
    EXPECT_EQ(FilesBelow(world.Path("out")),
              (std::set<std::string>{fs::relative(copied + "/data/Docs/b.txt", world.Path("out")).string(),
                                     fs::relative(copied + "/data/Docs/sub/c.txt", world.Path("out")).string(),
                                     fs::relative(copied + "/data/Music/m.mp3", world.Path("out")).string()}));
    std::string why;
    EXPECT_TRUE(E2E::SameTree(source + "/data/Docs/sub", copied + "/data/Docs/sub", why)) << why;
}
