// The plug-in "Jobs": the frame makes the jobs page's form through it.
#include "JobsForm.h"
#include "Plugin/MPlugin.h"

extern "C" __attribute__((visibility("default"))) void CreatePluginFunc(Core::IPlugin** plugin) {
    *plugin = new Core::MPlugin<QWidget, JobList::TJobs, 49887343>("Jobs");
}
