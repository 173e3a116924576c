// LoadJobRules: a job file read into a job tree, its schedules offered as rules.
#include "JobFile.h"
#include "JobNode.h"
#include "JobRules.h"
#include "RuleFingerprint.h"

#include "IO/IFileSystemHandler.h"
#include "Object/Exception.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Ten attempts have nine pauses between them, so a file that stays held blocks the caller for
// about 4.5 seconds before the failure is raised.
constexpr int kOpenAttempts = 10;
constexpr auto kOpenRetryPause = std::chrono::milliseconds(500);

// One schedule node of the tree; valid as long as the rules that made it.
class MPlanRule final : public ScheduleRule {
public:
    explicit MPlanRule(NodeRef node) : node_(std::move(node)) {}

    // "ID" is answered before any lookup, so a child node of that name cannot be read through
    // here. The fingerprint is worked out afresh on each call. The result is kept in value_
    // because the returned pointer must outlive the call.
    const char* GetValue(const char* key) override {
        return Core::Guarded(56853130, [&] {
            if (!node_.IsValid()) Core::Raise(17905200, "Tree root is null");
            if (std::string_view(key) == "ID") {
                std::string values;
                AppendValues(node_, values);
                value_ = std::to_string(RuleFingerprint::Fold(values));
            } else {
                const NodeRef child = node_->FindChild(Core::MString(key));
                value_ = child.IsValid() ? std::string(child->GetValue().view()) : std::string();
            }
            return value_.c_str();
        });
    }

private:
    // The values of node and the nodes below it, each before its children,
    // leaving out what the job runner writes after a run (its children are
    // still walked).
    static void AppendValues(const NodeRef& node, std::string& out) {
        // Names decide what is left out but are not folded in themselves. Values are joined
        // without a separator: "10:00:00" followed by "Daily" becomes "10:00:00Daily". "LastRun"
        // must match exactly, while "Completion" may stand anywhere in the name.
        const std::string name(node->GetName().view());
        if (name != "LastRun" && name.find("Completion") == std::string::npos) out += node->GetValue().view();
        for (int i = 0; i < node->GetChildCount(); ++i) AppendValues(node->GetChild(i), out);
    }

    NodeRef node_;
    std::string value_;
};

class MJobRules final : public JobRules {
public:
    MJobRules() {
        Core::Guarded(47591443, [&] { tree_ = JobNodeRef(new JobNode("JobRules", NodeRef())); });
    }
    // A destructor must not let an exception out, hence the guard that does not throw. The rules
    // go first, since they refer to nodes of the tree.
    ~MJobRules() override {
        Core::GuardedNoThrow(85032068, [&] {
            rules_.clear();
            schedule_ = NodeRef();
            tree_ = JobNodeRef();
        });
    }

    // Reads the job from stream as "current"; false when it has no schedules.
    bool Load(Core::MReference<Core::IByteStream> stream) {
        // The job is placed below tree_ under the name "current", which is why the path that
        // follows starts with it. A Schedule node without children still counts as found; First
        // then returns false.
        LoadJob(tree_, stream, "current");
        schedule_ = tree_->FindNode(Core::MString("current/Schedule"), false);
        return schedule_.IsValid();
    }

    bool First() override {
        return Core::Guarded(74111813, [&] {
            if (!schedule_.IsValid()) return false;
            cursor_ = 0;
            return cursor_ < schedule_->GetChildCount();
        });
    }

    // The cursor moves even when the answer is false. With three rules, the call after the last
    // one leaves it at 3, and GetRule(-1) then raises.
    bool Next() override {
        return Core::Guarded(85077248, [&] {
            if (!schedule_.IsValid()) return false;
            ++cursor_;
            return cursor_ < schedule_->GetChildCount();
        });
    }

    // Each call makes a new rule object, even for the same index, so texts obtained through two
    // calls do not overwrite each other. The objects stay until this one is destroyed; holding
    // them by pointer keeps their addresses fixed while the vector grows.
    ScheduleRule* GetRule(int index) override {
        return Core::Guarded(91572385, [&]() -> ScheduleRule* {
            if (index < 0) index = cursor_;
            if (!schedule_.IsValid() || index >= schedule_->GetChildCount()) Core::Raise(33679123, "Out of range");
            rules_.push_back(std::make_unique<MPlanRule>(schedule_->GetChild(index)));
            return rules_.back().get();
        });
    }

    int GetCount() override {
        return Core::Guarded(59553084, [&] { return schedule_.IsValid() ? schedule_->GetChildCount() : 0; });
    }

private:
    JobNodeRef tree_;
    NodeRef schedule_;
    int cursor_ = 0;
    std::vector<std::unique_ptr<MPlanRule>> rules_;
};

// Opens path, trying again while its writer holds it; the tenth failure raises.
Core::MReference<Core::IByteStream> OpenWithRetries(const Core::MReference<Core::IFileSystem>& files,
                                                    const Core::MPathString& path) {
    for (int attempt = 1;; ++attempt) {
        try {
            return files->OpenStream(path, Core::MString("r"));
        } catch (...) {
            // A failure of any kind is retried, and the last one is passed on unchanged.
            if (attempt == kOpenAttempts) throw;
        }
        std::this_thread::sleep_for(kOpenRetryPause);
    }
}

}  // namespace

extern "C" JobRules* LoadJobRules(char* path) {
    return Core::Guarded(23882771, [&]() -> JobRules* {
        const std::string file(path != nullptr ? path : "");
        Core::MReference<Core::IFileSystem> files = Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString("Jobs"));
        if (!files.IsValid()) Core::Raise(79918338, "Unable to load file system plugin");
        const Core::MPathString filePath{Core::MString(std::string_view(file))};
        // Asked before opening, so that a missing file is answered at once and does not go through
        // the retries.
        if (!files->Exists(filePath)) {
            Core::LogException(("34661661,Unable to find file: " + file).c_str());
            return nullptr;
        }
        std::unique_ptr<MJobRules> rules;
        try {
            rules = std::make_unique<MJobRules>();
        } catch (const std::bad_alloc&) {
            // Turns the standard exception into one of the library's own, with a code of its own.
            Core::Raise(16259969, "new MJobRules failed");
        }
        Core::MReference<Core::IByteStream> stream = OpenWithRetries(files, filePath);
        if (!stream.IsValid()) Core::Raise(36863509, "Unable to open file: " + file);
        const bool hasSchedules = rules->Load(stream);
        // The stream is closed before the result is decided, so the file is released in both
        // cases. Without schedules the unique_ptr destroys the rules on return.
        stream->Close();
        return hasSchedules ? rules.release() : nullptr;
    });
}
