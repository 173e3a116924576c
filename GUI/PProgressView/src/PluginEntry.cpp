// The plug-in "JobStatus": the frame makes a status page's form through it,
// once for the backup tabs and once for the restore tabs.
#include "JobStatusForm.h"
#include "Plugin/MPlugin.h"

extern "C" __attribute__((visibility("default"))) void CreatePluginFunc(Core::IPlugin** plugin) {
    *plugin = new Core::MPlugin<QWidget, JobStatus::TJobStatus, 31790524>("JobStatus");
}
