#include "SourceIterator.h"

#include "NodeKind.h"
#include "RunFlags.h"

#include "IO/IFileSystemHandler.h"
#include "IO/MURLString.h"
#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace {

constexpr int kConstructorCode = 35732514;
constexpr int kJobNullCode = 65438809;
constexpr int kFirstCode = 76722975;
constexpr int kNextCode = 75775531;
constexpr int kGetFileSystemCode = 81784861;
constexpr int kGetIncludeStrategyCode = 87997252;
constexpr int kSourceMissingCode = 81784862;

const Core::MString kMailSourceMark("Agents/Microsoft Outlook");

// The job node at path, or the empty handle (also for a node of another kind).
NodeRef JobNodeAt(const JobNodeRef& job, const char* path) {
    NodeRef node = job->FindNode(Core::MString(path), false);
    return NodeAs<JobNode>(node) != nullptr ? node : NodeRef();
}

bool EndsWithSlash(const Core::MString& text) { return text.Length() > 0 && text[text.Length()] == '/'; }

}  // namespace

MSourceIterator::MSourceIterator(JobNodeRef job) {
    Core::Guarded(kConstructorCode, [&] {
        if (!job.IsValid()) Core::Raise(kJobNullCode, "job null");
        job_ = job;
        includeRoot_ = JobNodeAt(job_, "Sources/include");

        if (NodeRef password = JobNodeAt(job_, "Settings/Security/Password"); password.IsValid())
            Core::GetObjectRegistry()
                ->Get(Core::MString(Core::RegistryNames::kRestorePwd2))
                ->SetValue(Core::MString("password"), password->GetValue());

        if (NodeRef exclude = JobNodeAt(job_, "Settings/Backup/Exclude"); exclude.IsValid())
            excludedExtensions_ = Core::MString(",") + exclude->GetValue().LowerCase() + Core::MString(",");

        if (includeRoot_.IsValid()) sources_ = NodesValued(includeRoot_, "include");
        if (NodeRef excludeRoot = JobNodeAt(job_, "Sources/exclude"); excludeRoot.IsValid())
            for (const NodeRef& place : NodesValued(excludeRoot, "exclude"))
                if (!(place == excludeRoot)) excludedUrls_.push_back(UrlBelow(place, excludeRoot));
    });
}

std::vector<NodeRef> MSourceIterator::NodesValued(const NodeRef& root, const char* value) {
    // Pre-order with a stack: a node is tested when popped, its children
    // pushed last to first so that they come off in their stored order.
    std::vector<NodeRef> found;
    std::vector<NodeRef> stack{root};
    while (!stack.empty()) {
        NodeRef node = std::move(stack.back());
        stack.pop_back();
        if (node->HasChildren()) {
            NodeListRef children = node->GetChildren();
            for (int i = children->Count() - 1; i >= 0; --i) stack.push_back(children->Get(i));
        }
        if (node->GetValue() == Core::MString(value)) found.push_back(node);
    }
    return found;
}

bool MSourceIterator::First() {
    return Core::Guarded(kFirstCode, [&] {
        current_ = 0;
        return Settle();
    });
}

bool MSourceIterator::Next() {
    return Core::Guarded(kNextCode, [&] {
        ++current_;
        return Settle();
    });
}

bool MSourceIterator::Settle() {
    // A verify run compares no mail items: such a source is passed over and
    // the sources after it are still verified.
    while (current_ < static_cast<int>(sources_.size()) && GetRunFlags().verifyRun &&
           GetURL().Pos(kMailSourceMark) > 0)
        ++current_;
    return current_ < static_cast<int>(sources_.size());
}

Core::MString MSourceIterator::GetURL() { return UrlBelow(sources_.at(static_cast<size_t>(current_)), includeRoot_); }

Core::MString MSourceIterator::UrlBelow(const NodeRef& node, const NodeRef& root) {
    std::vector<Core::MString> names;
    NodeListRef chain = node->GetPath(false, root);
    for (int i = 0; i < chain->Count(); ++i) names.push_back(chain->Get(i)->GetName());
    return JoinLevels(names);
}

Core::MString MSourceIterator::JoinLevels(const std::vector<Core::MString>& names) {
    Core::MString url("");
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0 && url.Length() > 2 && !EndsWithSlash(url)) url += '/';
        url += names[i];
    }
    return url;
}

Core::MReference<Core::IFileSystem> MSourceIterator::GetFileSystem() {
    return Core::Guarded(kGetFileSystemCode, [&] {
        const Core::MURLString url(GetURL());
        Core::MReference<Core::IFileSystem> fs = Core::GetFileSystemHandler()->GetFileSystem(url);
        // A file system may refuse to open a file as a folder and stay
        // opened on nothing (the "file" one does): such a source is handed
        // out standing on its entry in the parent folder, where the walk
        // then starts.
        const Core::MPathString path = url.GetPath();
        // A missing folder would walk as an empty one: the run would end as
        // if there were nothing to back up.
        if (url.GetType().LowerCase() == Core::MString("file") && path.Length() > 0 && !fs->Exists(path)) {
            // The system's reason, for the person who reads the error.
            struct stat info {};
            const int reason = ::stat(std::string(path.view()).c_str(), &info) == 0 ? 0 : errno;
            Core::RaiseWithSystemText(kSourceMissingCode, "Unable to open source: " + std::string(path.view()), reason);
        }
        const Core::MPathString parent = path.Parent();
        if (fs->GetPath().Length() > 0 || parent.Length() == 0 || !fs->Exists(path)) return fs;
        fs->Open(parent, Core::MString(""));
        const Core::MString name = path.File();
        for (bool more = fs->First(); more; more = fs->Next())
            if (fs->GetName() == name) return fs;
        fs->Open(path, Core::MString(""));
        return fs;
    });
}

IncludeStrategyRef MSourceIterator::GetIncludeStrategy() {
    return Core::Guarded(kGetIncludeStrategyCode, [&] {
        SourceExclusions exclusions;
        exclusions.extensions = excludedExtensions_;
        const Core::MString scheme = Core::MURLString(GetURL()).GetType();
        for (const Core::MString& url : excludedUrls_) {
            const Core::MURLString place(url);
            if (place.GetType() == scheme) exclusions.paths.emplace_back(place.GetPath().view());
        }
        NodeRef type = JobNodeAt(job_, "Settings/Backup/BackupType");
        if (type.IsValid() && type->GetValue() == Core::MString("Incremental"))
            return IncludeStrategyRef(new MIncludeChanged(std::move(exclusions)));
        return IncludeStrategyRef(new MIncludeAll(std::move(exclusions)));
    });
}
