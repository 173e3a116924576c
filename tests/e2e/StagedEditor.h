// The staged editor run by a test as a person meets it: the real cwmain with
// the real plug-ins on the test's X server (TestScreen), in a world of its
// own and a process namespace of its own, with a plug-in of the test's own
// among its pages that walks it from inside and reports to the test.
//
//     const auto* const environment = ::testing::AddGlobalTestEnvironment(new E2E::EditorScreen);
//     E2E::EditorWorld editor;
//     const std::string program = E2E::MakeEditorFolder(editor.world, "tests/road/PTestRoad.so");
//     EXPECT_EQ(E2E::RunEditor(editor.world, program, {}, 600000), 0);
#pragma once

#include "JobWorld.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace E2E {

// The X server of the test program's own, started before its first case and
// ended after its last.
class EditorScreen : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
};

// A job world whose editor shows on the test's X server: the world clears
// DISPLAY for the job programs it runs, and this gives it back.
struct EditorWorld {
    EditorWorld();

    std::string display;  // the test's X server, taken before the world clears it
    JobWorld world;
};

// Where a test makes the folders the editor walks to (a TempFolder in it):
// the build folder beside the staged program folder, not the temp folder,
// whose many folders the address search would list on the way.
std::string PlaceBesideTheBuild();

// A program folder of world's own ("program/" in its scratch folder): cwmain
// copied and cwjob a hard link of it, links to the staged libraries, data
// files and plug-ins, and the test's plug-in (its path in the staged folder,
// "tests/road/PTestRoad.so") among the pages. The staged files named in
// ownFiles are left out for the test to write its own. Answers the folder,
// "/" at its end.
std::string MakeEditorFolder(const JobWorld& world, const std::string& testPlugin,
                             const std::set<std::string>& ownFiles = {});

// Runs the cwmain of program with arguments from the world's root, with the
// staged libraries, in a process namespace of its own: the status page
// refuses a run while any job program runs, and the editor sees only its own.
// A failure is added when it does not start, or does not end within timeoutMs
// (it is killed then). Answers its exit status.
int RunEditor(const JobWorld& world, const std::string& program, const std::vector<std::string>& arguments,
              uint32_t timeoutMs);

}  // namespace E2E
