// A backup of nothing never takes the place of a backup: when not one source
// of the job holds a file (each is empty or missing, as the empty mount point
// of a drive that is not mounted), and the target holds what an earlier run
// backed up, the run fails before the target is touched. The archive, its
// volumes, the plain copy's files and records, or the disc stay as they were.
// A first backup of an empty source only warns, at its end.
#include "JobRun.h"

#include "EnvEvaluator.h"
#include "IO/IFileSystemHandler.h"
#include "IO/MURLString.h"
#include "MFileSystemIterator.h"
#include "MTargetIterator.h"
#include "Object/Exception.h"
#include "SourceIterator.h"
#include "StopRequest.h"
#include "TargetMetadata.h"
#include "TargetSetting.h"

#include <string>

using Core::MPathString;
using Core::MString;

namespace {

constexpr int kNothingToBackUpCode = 47330261;
constexpr int kNoFileCode = 47330262;

// Whether the walk of source meets a file, whatever the job leaves out of
// it: an incremental backup of files that did not change has its sources
// all the same.
bool HoldsAFile(Core::MReference<Core::IFileSystem> source, const std::optional<MPathString>& passOver) {
    MFileSystemIterator walk(source, {}, {}, {}, {}, {});
    if (passOver) walk.PassOver(*passOver);
    for (bool more = walk.First(); more && !StopRequested(); more = walk.Next())
        if (walk.GetSource()->GetAttrib().Pos('d') == 0) return true;
    return false;
}

}  // namespace

void JobRun::RefuseBackupOfNothing() {
    Core::Guarded(kNothingToBackUpCode, [&] {
        std::string sources;
        for (bool more = sources_->First(); more; more = sources_->Next()) {
            // A missing source has its own ERROR line already (OpenSource).
            const Core::MReference<Core::IFileSystem> source = OpenSource();
            if (source.IsValid() && HoldsAFile(source, TargetInsideSource())) return;
            sources += (sources.empty() ? "" : ", ") + std::string(sources_->GetURL().view());
        }
        if (sources.empty() || !TargetHoldsBackup()) return;
        Core::Raise(kNoFileCode, "No file to back up in " + sources +
                                              " (empty or missing): the backup at " +
                                              std::string(targetText_.view()) + " is kept as it was");
    });
}

bool JobRun::TargetHoldsBackup() {
    const NodeRef targets = job_->FindNode(MString("Targets"), false);
    if (!targets.IsValid() || targets->GetChildCount() == 0) return false;
    const NodeRef target = targets->GetChild(0);
    const std::optional<MString> format = FindTargetSetting(target, "Format");
    // A plain copy records its sources in its reserved folder.
    if (!format || *format == "NATIVE") return HoldsLocationMap(targets_->OpenTarget());
    // An archive: its first volume, named as the target iterator names it.
    const MString location = GetEnvEvaluator().Evaluate(GetTargetSetting(target, "Location"));
    const MPathString file(GetEnvEvaluator().Evaluate(GetTargetSetting(target, "File")));
    const Core::MReference<Core::IFileSystem> place =
        Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString(location));
    return place->Exists(MPathString(location) + file);
}
