// The folders kept for the index's adds and look-ups answer as the walk from
// the root does, whatever order the paths come in.
#include "fs/IndexNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Step {
    bool add;
    const char* path;
};

// The node's size, or -1 for none: what a look-up found, comparable across trees.
int64_t SizeOf(const IndexNode* node) { return node == nullptr ? -1 : int64_t(node->size); }

}  // namespace

TEST(IndexFolderCache, AddsAndLookUpsAnswerAsTheWalkFromTheRoot) {
    // Folders met in turn, missing ones looked up before they are made,
    // top-level names, doubled and trailing separators, a name that is a
    // folder's prefix.
    const std::vector<Step> steps = {
        {false, "/usr/share/a"}, {true, "/usr/share/a"},  {true, "/usr/share/b"}, {false, "/usr/share/a"},
        {false, "/srv/x/a"},     {true, "/srv/x/a"},      {false, "/usr/share/b"}, {false, "/srv/x/a"},
        {true, "/usr/lib/c"},    {false, "/usr/share/c"}, {true, "top"},          {false, "top"},
        {true, "/usr//share/d"}, {false, "/usr/share/d"}, {false, "/usr/share/"}, {false, "/usr/shar"},
        {false, "/usr/share"},   {true, "/usr/share/a"},  {false, ""},            {false, "/"},
    };
    auto walked = std::make_shared<IndexNode>();
    auto cached = std::make_shared<IndexNode>();
    IndexFolderCache folders;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Core::MPathString path(steps[i].path);
        if (steps[i].add) {
            walked->Add(path, i + 1, i + 100);
            const IndexNode& added = folders.Add(cached, path, i + 1, i + 100);
            EXPECT_EQ(added.size, i + 1) << steps[i].path;
        } else {
            EXPECT_EQ(SizeOf(folders.Find(cached, path)), SizeOf(walked->Find(path))) << i << " " << steps[i].path;
        }
    }
}

TEST(IndexFolderCache, ANewRootIsWalkedAndNotAnsweredFromTheOld) {
    IndexFolderCache folders;
    auto first = std::make_shared<IndexNode>();
    folders.Add(first, Core::MPathString("/data/a"), 1, 1);
    ASSERT_NE(folders.Find(first, Core::MPathString("/data/a")), nullptr);

    // Another tree of the same paths: its own nodes, not the first's.
    auto second = std::make_shared<IndexNode>();
    EXPECT_EQ(folders.Find(second, Core::MPathString("/data/a")), nullptr);
    const IndexNode& added = folders.Add(second, Core::MPathString("/data/a"), 2, 2);
    EXPECT_EQ(folders.Find(second, Core::MPathString("/data/a")), &added);
    EXPECT_EQ(folders.Find(first, Core::MPathString("/data/a"))->size, 1u);

    // The first tree gone, a tree made in its place is walked too.
    first.reset();
    auto third = std::make_shared<IndexNode>();
    EXPECT_EQ(folders.Find(third, Core::MPathString("/data/a")), nullptr);
}
