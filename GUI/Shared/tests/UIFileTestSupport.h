// Helpers of the file-tree node tests: a selection tree over a real folder,
// listed through the "file" file system, with a job in its session.
#pragma once

#include "JobNode.h"
#include "JobTestSupport.h"
#include "NodeKind.h"
#include "TempFolder.h"
#include "UIFile.h"
#include "XFSNode.h"

#include <filesystem>
#include <string>

namespace FileTreeTest {

// The text of a node's column.
inline std::string Column(const NodeRef& node, const char* column) {
    return std::string(node->GetColumn(column).view());
}

// The subtree of the job at path ("Sources/include"), one "name=value" line
// per level and indented by depth, with the folder's own path shown as
// "<root>"; "" when the job has no such node.
inline std::string Levels(const JobNodeRef& job, const char* path, const std::string& folder) {
    NodeRef list = job->FindNode(Core::MString(path), false);
    if (!list.IsValid()) return "";
    std::string text = JobTest::Dump(list);
    for (size_t at; (at = text.find(folder)) != std::string::npos;) text.replace(at, folder.size(), "<root>");
    return text;
}

// A tree whose top-level node stands for a folder of its own:
// an XFSNode root, the top-level UIFile "file://<folder>" and, below it,
// nodes made by listing the folder.
class FileTree {
public:
    explicit FileTree(bool withJob = true)
        : list_(JobTest::NewList()),
          job_(withJob ? JobTest::Job(list_, "daily") : JobNodeRef()),
          session_(new UIFileSession(nullptr, job_)),
          root_(new XFSNode("Sources", NodeRef())) {
        root_->SetSession(session_);
        top_ = UIFileRef(new UIFile(Core::MString(("file://" + folder_.Path()).c_str()), NodeRef(root_), session_));
    }

    const std::string& Folder() const { return folder_.Path(); }
    std::string Path(const std::string& relative) const { return folder_ / relative; }
    // Makes a file (its folders too) with size bytes.
    void File(const std::string& relative, size_t size = 0) const {
        std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
        CoreTest::WriteFile(Path(relative), std::string(size, 'x'));
    }
    void MakeFolder(const std::string& relative) const { std::filesystem::create_directories(Path(relative)); }

    JobNodeRef Job() const { return job_; }
    UIFileSessionRef Session() const { return session_; }
    XFSNodeRef Root() const { return root_; }
    UIFileRef Top() const { return top_; }
    // The node of relative ("" the top-level node), every folder on the way
    // listed in full; the empty handle when an entry is not there.
    UIFileRef Node(const std::string& relative) const {
        NodeRef node(top_);
        std::string rest = relative;
        while (!rest.empty()) {
            const size_t slash = rest.find('/');
            const std::string name = rest.substr(0, slash);
            rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
            node->LoadChildren(true);
            node = node->FindChild(Core::MString(name.c_str()));
            if (!node.IsValid()) return UIFileRef();
        }
        return UIFileRef(node);
    }
    std::string State(const std::string& relative) const { return std::string(Node(relative)->FileState().view()); }
    // "state" with argument on the node of relative.
    void Click(const std::string& relative, const char* argument) const {
        Node(relative)->Command("state", argument);
    }
    std::string Included() const { return Levels(job_, "Sources/include", folder_.Path()); }
    std::string Excluded() const { return Levels(job_, "Sources/exclude", folder_.Path()); }

private:
    CoreTest::TempFolder folder_;
    JobNodeRef list_;
    JobNodeRef job_;
    UIFileSessionRef session_;
    XFSNodeRef root_;
    UIFileRef top_;
};

}  // namespace FileTreeTest
