#include "EngineFolders.h"

#include "Object/Exception.h"
#include "ObjectRegistry/DataFolder.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"

namespace {

using Core::MPathString;
using Core::MString;

MPathString ExpandedSetting(const char* key) {
    const MString name = MString(Core::ConfigKeys::kConfigPrefix) + MString(key);
    return MPathString(Core::GetObjectRegistry()->GetString(name)).EvalEnv();
}

}  // namespace

MPathString GetLogDir() { return ExpandedSetting(Core::ConfigKeys::kLogDir); }

MString GetAppDataDir() {
    MString folder = ExpandedSetting(Core::ConfigKeys::kAppData);
    // An empty setting must not make "/" the folder of the engine's records.
    if (folder.Length() == 0) folder = Core::FindDataFolder().folder;
    if (folder.Length() == 0 || folder[folder.Length()] != '/') folder += '/';
    return folder;
}

MPathString GetJobDir() { return ExpandedSetting(Core::ConfigKeys::kJobDir); }

MPathString GetScriptDir() {
    const MPathString folder = ExpandedSetting(Core::ConfigKeys::kScriptDir);
    if (folder.Length() > 0) return folder;
    return MPathString(MString(Core::GetAppPath()) + MString("ActionTemplates"));
}

MString GetJobValue(JobNodeRef job, const MString& path) {
    if (!job.IsValid()) return MString("");
    NodeRef node = job->FindNode(path, false);
    if (!node.IsValid()) return MString("");
    return node->GetValue();
}
