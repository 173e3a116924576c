// The plug-in "Schedule": the frame makes the schedule page's form through it.
// A save held back while the editor closed runs when the library is unloaded.
#include "Plugin/MPlugin.h"
#include "ScheduleView.h"

extern "C" __attribute__((visibility("default"))) void CreatePluginFunc(Core::IPlugin** plugin) {
    *plugin = new Core::MPlugin<QWidget, Timetable::TScheduleView, 72064913>("Schedule");
}
