#include "SourceIterator.h"

#include "NodeKind.h"
#include "RunFlags.h"

#include "IO/IFileSystemHandler.h"
#include "IO/MURLString.h"
#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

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

// Whether path lies below folder ("/" holding every other path).
bool Below(std::string_view path, std::string_view folder) {
    if (path.size() <= folder.size() || !path.starts_with(folder)) return false;
    return folder.ends_with('/') || path[folder.size()] == '/';
}

// The local path with every link resolved; empty when it does not exist.
std::string RealPath(const Core::MPathString& path) {
    char* real = ::realpath(std::string(path.view()).c_str(), nullptr);
    if (real == nullptr) return {};
    std::string text(real);
    std::free(real);
    return text;
}

// Whether the walk of the source at outer reaches the source at inner: inner
// lies below it as named and, on the local file system, where its links lead
// (a folder reached through a link that leads elsewhere is no part of the
// walk, and a source that does not exist is kept so that its failure is told).
bool Encloses(const Core::MString& outer, const Core::MString& inner) {
    if (!Below(inner.view(), outer.view())) return false;
    const Core::MURLString outerUrl(outer);
    const Core::MURLString innerUrl(inner);
    if (outerUrl.GetType().LowerCase() != Core::MString("file")) return true;
    const std::string outerReal = RealPath(outerUrl.GetPath());
    const std::string innerReal = RealPath(innerUrl.GetPath());
    return !outerReal.empty() && !innerReal.empty() && Below(innerReal, outerReal);
}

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

        // A source inside another is walked with it, by the same exclusions:
        // walked again, each of its files would go into the target twice.
        std::vector<Core::MString> outerUrls;
        if (includeRoot_.IsValid())
            for (const NodeRef& node : NodesValued(includeRoot_, "include")) {
                const Core::MString url = UrlBelow(node, includeRoot_);
                if (std::any_of(outerUrls.begin(), outerUrls.end(),
                                [&](const Core::MString& outer) { return Encloses(outer, url); }))
                    continue;
                outerUrls.push_back(url);
                sources_.push_back(node);
            }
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
