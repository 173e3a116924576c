#include "EnvEvaluator.h"

#include "EngineFolders.h"
#include "RunFlags.h"
#include "WholeFile.h"

#include "IO/MURLString.h"
#include "Object/Exception.h"
#include "Platform/FileIO.h"

#include <unistd.h>

#include <cerrno>

namespace {

using Core::MPathString;
using Core::MString;

constexpr int kEvaluateCode = 51283307;
constexpr int kReadCode = 51283308;
constexpr int kWriteCode = 51283309;
constexpr int kDestroyCode = 51283310;
constexpr char kRecordFileName[] = "envs.dat";

}  // namespace

EnvEvaluator::EnvEvaluator(std::string recordFile) : recordFile_(std::move(recordFile)) {}

EnvEvaluator::~EnvEvaluator() {
    Core::GuardedNoThrow(kDestroyCode, [&] {
        if (record_ && !GetRunFlags().verifyRun) Save();
    });
}

MString EnvEvaluator::Evaluate(const MString& text) {
    return Core::Guarded(kEvaluateCode, [&] {
        if (!record_) {
            record_ = std::make_unique<Core::StringList>();
            if (recordFile_.empty()) recordFile_ = std::string(GetAppDataDir().view()) + kRecordFileName;
            if (GetRunFlags().verifyRun && ::access(recordFile_.c_str(), F_OK) == 0) {
                std::string content;
                if (!WholeFile::Read(recordFile_, content))
                    Core::RaiseWithSystemText(kReadCode, "Unable to read " + recordFile_, errno);
                record_->SetText(content);
            }
        }
        if (text.Pos('%') == 0) return text;
        const std::string recorded = record_->Value(text.view());
        if (!recorded.empty()) return MString(std::string_view(recorded));

        const MPathString evaluatedPath = MPathString(text).EvalEnv();
        MString result = evaluatedPath;
        if (text.Pos(MString("://")) > 0) result = Core::MURLString(text).GetType() + MString("://") + evaluatedPath;
        if (!GetRunFlags().verifyRun) {
            record_->SetValue(text.view(), result.view());
            Save();
        }
        return result;
    });
}

MPathString EnvEvaluator::EvaluatePath(const MPathString& path) {
    // The root folder has neither parent nor name, and stays itself.
    if (path.Parent().Length() == 0 && path.File().Length() == 0) return MPathString(Evaluate(path));
    // Parent first: the record keeps the order of evaluation.
    const MPathString parent(Evaluate(path.Parent()));
    return parent + MPathString(Evaluate(path.File()));
}

void EnvEvaluator::Save() {
    if (const int error = Core::Platform::ReplaceFile(recordFile_, record_->Text(), 0644); error != 0)
        Core::RaiseWithSystemText(kWriteCode, "Unable to write " + recordFile_, error);
}

EnvEvaluator& GetEnvEvaluator() {
    static EnvEvaluator evaluator;
    return evaluator;
}
