// What the probe file-system plug-ins and the file-system handler's tests
// share. Each probe library (PROBE_SCHEME names its scheme) makes file
// systems that list nothing and record how they were opened:
//   GetValue("open_folder"), GetValue("open_mode"): the last Open's arguments;
//   GetValue("open_count"): how often the object was opened;
//   GetValue("inner_folder"): what the inner request of a re-entering Open
//     recorded (see below).
// Open raises "Probe open failed" for a folder that begins with "fail". For
// a folder "reenter/<id>/<url>" it asks the file-system handler whose object
// id is <id> for <url> while it runs, as the archive file system does.
// Each library exports ProbeLiveObjects and ProbeDestroyedObjects (C
// linkage), the counts of its file systems alive now and destroyed so far;
// the tests find them with dlsym. With CW_TEST_PLUGIN_TRACE set, each
// library traces "destroy object <scheme>" and "unload <scheme>" as the
// traced test plug-ins do (plugins/TracedPluginApi.h).
#pragma once

namespace CoreTest {

inline constexpr const char* kProbeLiveSymbol = "ProbeLiveObjects";
inline constexpr const char* kProbeDestroyedSymbol = "ProbeDestroyedObjects";
using ProbeCount = int (*)();

}  // namespace CoreTest
