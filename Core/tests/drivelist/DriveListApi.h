// What the stand-in local file system (PDriveList.so, built into the program
// folder's testplugins/drivelist/) and the path-variable tests share. Its
// listing of "file://" has three drives; the environment of the process
// steers it:
//   CW_TEST_DRIVE_NAME=<name>  the second drive, when it is listed, defines
//                              the path variable <name> as "/drive1";
//   CW_TEST_DRIVE_FAILS=1      First raises "Drive list failed";
//   CW_TEST_DRIVE_SETTINGS=1   First reads a setting on a thread of its own,
//                              as the probes of the real list do, and raises
//                              "Settings out of reach" when that thread has
//                              not got it after 5 seconds;
//   CW_TEST_DRIVE_TRACE=<file> each listed drive appends "listed <index>".
#pragma once

namespace CoreTest {

inline constexpr const char* kDriveListNameVariable = "CW_TEST_DRIVE_NAME";
inline constexpr const char* kDriveListFailsVariable = "CW_TEST_DRIVE_FAILS";
inline constexpr const char* kDriveListSettingsVariable = "CW_TEST_DRIVE_SETTINGS";
inline constexpr const char* kDriveListTraceVariable = "CW_TEST_DRIVE_TRACE";
inline constexpr const char* kDriveListPlugin = "testplugins/drivelist/PDriveList.so";

}  // namespace CoreTest
