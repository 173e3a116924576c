// A case that ends, lists or counts processes by name must see only the
// processes it started: on a shared machine another checkout's tests, or the
// user's own backup, run programs of the same names. Such a case begins with
//
//     CW_ONLY_IN_OWN_PID_NAMESPACE();
//
// Run anywhere else, the line runs the same case again in a PID namespace of
// its own (through the helper program cwpidns of the program folder: a
// private /proc, the test's user kept) and takes its result: its output goes
// where this process's goes, its failure fails the case here, and the case
// goes no further here. Inside that namespace the line does nothing and the
// case runs. Where no namespace can be made the case is skipped, never run
// against the machine's processes.
//
// Only the case's body runs in the namespace alone: its fixture is made
// (and torn down) on both sides, so a fixture must not end, list or count
// processes by name itself.
#pragma once

#include "Platform/ProcessLauncher.h"
#include "Platform/System.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace CoreTest {

enum class PidNamespaceRun {
    kHere,         // this process is the case's own namespace: the case runs
    kRanThere,     // the case ran in a namespace of its own; its result is taken
    kUnavailable,  // no namespace can be made here: the case is skipped
};

inline constexpr char kPidNamespaceMarker[] = "CW_TEST_PID_NAMESPACE";
inline constexpr int kNoPidNamespaceStatus = 77;
inline constexpr char kNoPidNamespace[] =
    "no PID namespace of its own can be made here (the cause is above), and this case would end, list or count "
    "processes it did not start";

// The PID namespace this process is in, as /proc names it ("pid:[4026531836]").
inline std::string CurrentPidNamespace() {
    char link[64] = {};
    return ::readlink("/proc/self/ns/pid", link, sizeof link - 1) > 0 ? link : "";
}

// Whether this process runs in the namespace that cwpidns made for it.
inline bool InOwnPidNamespace() {
    const char* marker = std::getenv(kPidNamespaceMarker);
    return marker != nullptr && *marker != '\0' && CurrentPidNamespace() == marker;
}

// Runs the current case again in a namespace of its own unless this is that
// namespace; see above.
inline PidNamespaceRun RunInOwnPidNamespace() {
    if (InOwnPidNamespace()) return PidNamespaceRun::kHere;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    char self[4096] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
        ADD_FAILURE() << "the test program's own path cannot be read";
        return PidNamespaceRun::kRanThere;
    }
    std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    // The case runs in this process's folder; when an earlier case removed
    // that folder, in the program folder (where ctest starts the cases).
    char folder[4096];
    const std::string workingFolder = ::getcwd(folder, sizeof folder) != nullptr ? "" : Core::Platform::ExecutableFolder();
    Core::Platform::ChildProcess run = Core::Platform::ChildProcess::Start(
        {Core::Platform::ExecutableFolder() + "cwpidns", self, filter, "--gtest_also_run_disabled_tests"}, workingFolder);
    if (!run.Started()) {
        ADD_FAILURE() << "cwpidns cannot be started beside the test program (errno " << run.StartError() << ")";
        return PidNamespaceRun::kRanThere;
    }
    const int status = run.Wait();
    if (status == kNoPidNamespaceStatus) return PidNamespaceRun::kUnavailable;
    EXPECT_EQ(status, 0) << "the case failed in its own PID namespace; its output is above";
    return PidNamespaceRun::kRanThere;
}

}  // namespace CoreTest

// The first line of a case that ends, lists or counts processes by name.
#define CW_ONLY_IN_OWN_PID_NAMESPACE()                                          \
    switch (::CoreTest::RunInOwnPidNamespace()) {                               \
    case ::CoreTest::PidNamespaceRun::kHere:                                    \
        break;                                                                  \
    case ::CoreTest::PidNamespaceRun::kRanThere:                                \
        return;                                                                 \
    case ::CoreTest::PidNamespaceRun::kUnavailable:                             \
        GTEST_SKIP() << ::CoreTest::kNoPidNamespace;                            \
    }                                                                           \
    static_assert(true, "a statement follows")
