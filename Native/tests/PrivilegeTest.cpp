// Refused access with the file capabilities dropped (the tests run as root):
// the one attempt per process to get them back through libprivhelper.so, the
// attribute reset of writing opens, and the helper's own answers. Each case
// runs in a child process, as the attempt is made once per process.
#include "BypassSecurityClass.h"
#include "MFileNative.h"
#include "MFileSystemNative.h"
#include "NativeTestSupport.h"
#include "PrivHelper.h"

#include "Object/MReference.h"
#include "Object/Trace.h"
#include "Platform/System.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <thread>

namespace {

using Core::MPathString;
using Core::MReference;
using Core::MString;

// For the body of a child: reports the failed condition and ends the body.
#define CHILD_CHECK(condition)                               \
    do {                                                     \
        if (!(condition)) {                                  \
            std::cerr << "failed: " #condition << std::endl; \
            return false;                                    \
        }                                                    \
    } while (false)

// Runs body with a scratch folder that is removed afterwards (the child ends
// with _Exit, which runs no destructors); the child's exit status.
int InChild(const std::function<bool(NativeTest::Scratch&)>& body) {
    NativeTest::Scratch scratch;
    return body(scratch) ? 0 : 1;
}

// Only whether the open succeeded counts: the MFileNative is held by a temporary reference, and
// nothing of it is handed to the case.
bool OpensFor(const std::string& path, const char* mode) {
    return MReference<MFileNative>(new MFileNative(MPathString(path.c_str()), MString(mode)))->IsValid();
}

class Privileges : public testing::Test {
protected:
    void SetUp() override {
        // The threadsafe style runs the test program anew for each EXPECT_EXIT child, so a child
        // starts with no attempt made yet and with no threads left over from the parent.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // For any other user the files of mode 0 would be refused from the start, with no
        // capabilities to drop or to get back.
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to drop capabilities from";
    }
};

// Root may open a file of mode 0 as long as it has the file capabilities, so they are dropped
// first; the open then has to be refused, win them back and succeed within one call.
TEST_F(Privileges, RefusedReadGetsTheCapabilitiesBackOncePerProcess) {
    EXPECT_EXIT(
        std::_Exit(InChild([](NativeTest::Scratch& scratch) {
            const CoreTest::LogInto log(scratch.Path());
            NativeTest::WriteFile(scratch / "secret1", "one");
            NativeTest::WriteFile(scratch / "secret2", "two");
            ::chmod((scratch / "secret1").c_str(), 0);
            ::chmod((scratch / "secret2").c_str(), 0);
            // With false the child can still get the capabilities back; with true, as in the next
            // test, the helper is refused.
            CHILD_CHECK(NativeTest::DropFileCapabilities(false));
            // Checked before the first open, so that the grant seen below can only come from that
            // refused open.
            CHILD_CHECK(!BypassSecurityClass::GetInstance().IsGranted());
            CHILD_CHECK(OpensFor(scratch / "secret1", "r"));
            CHILD_CHECK(BypassSecurityClass::GetInstance().IsGranted());
            // Enable() answers for a new attempt, not for the state: it is false here although
            // IsGranted() has just been true.
            CHILD_CHECK(!BypassSecurityClass::GetInstance().Enable());  // made once
            // Granted: another thread without the capabilities gets them for its
            // open, at the first attempt, without the pause.
            bool opened = false;
            uint32_t took = 0;
            // Linux keeps capabilities per thread. A new thread inherits those of its creator,
            // which has them back by now, so this one has to drop them itself before its open
            // means anything.
            std::thread other([&] {
                NativeTest::DropFileCapabilities(false);
                const uint32_t start = Core::Platform::TickCount();
                opened = OpensFor(scratch / "secret2", "r");
                // The unsigned difference holds even when the counter wraps in between: from
                // 4294967290 to 10 it gives 16.
                took = Core::Platform::TickCount() - start;
            });
            // The join stands before the next CHILD_CHECK, which may return from the body:
            // destroying a thread not yet joined ends the process. It also makes opened and took
            // readable here.
            other.join();
            CHILD_CHECK(opened);
            CHILD_CHECK(took < 500);
            CHILD_CHECK(log.Text().find("18877709") == std::string::npos);
            return true;
        })),
        testing::ExitedWithCode(0), "");
}

// The child still owns the files without its capabilities, and an owner may change modes. That is
// why a read of mode 0 stays refused here while a writing open can help itself by resetting the
// attributes.
TEST_F(Privileges, WithoutCapabilitiesTheHelperLogsAndWritingOpensResetAttributes) {
    EXPECT_EXIT(
        std::_Exit(InChild([](NativeTest::Scratch& scratch) {
            const CoreTest::LogInto log(scratch.Path());
            const std::string locked = scratch / "locked";
            NativeTest::WriteFile(scratch / "secret", "x");
            NativeTest::WriteFile(locked, "old");
            ::chmod((scratch / "secret").c_str(), 0);
            ::chmod(locked.c_str(), 0444);
            CHILD_CHECK(NativeTest::DropFileCapabilities(true));
            CHILD_CHECK(!OpensFor(scratch / "secret", "r"));
            CHILD_CHECK(!BypassSecurityClass::GetInstance().IsGranted());
            // Two different errors are expected: the helper's own refusal with the text of EPERM,
            // then the open's with that of EACCES. The failed attempt must not replace the reason
            // why the open was refused.
            CHILD_CHECK(log.Text().find("18877709,Failed to add backup privilege, Operation not permitted") !=
                        std::string::npos);
            CHILD_CHECK(log.Text().find("55910013,Unable to open file (r): '" + scratch / "secret" +
                                        "', Permission denied") != std::string::npos);
            {
                // The mode 0444 refuses writing even to the owner, so IsValid() depends on the
                // reset. The block lets go of the file before its content is compared.
                MReference<MFileNative> file(new MFileNative(MPathString(locked.c_str()), MString("cwo")));
                CHILD_CHECK(file->IsValid());
                file->Write("new", 3);
            }
            CHILD_CHECK(CoreTest::ReadFile(locked) == "new");
            // A reset that does not help is undone: the folder refuses the new file.
            const std::string closed = scratch / "closed";
            ::mkdir(closed.c_str(), 0555);
            NativeTest::WriteFile(closed + "/f", "kept");
            ::chmod((closed + "/f").c_str(), 0444);
            ::chmod(closed.c_str(), 0555);
            CHILD_CHECK(!OpensFor(closed + "/g", "cwo"));
            struct stat state {};
            // The mask leaves the permission bits only, as stat gives 040555 for such a folder. A
            // write bit still set, as in 0755, would mean that the reset was not undone.
            CHILD_CHECK(::stat(closed.c_str(), &state) == 0 && (state.st_mode & 0777) == 0555);
            return true;
        })),
        testing::ExitedWithCode(0), "");
}

TEST_F(Privileges, RefusedFolderListingGetsTheCapabilitiesBack) {
    EXPECT_EXIT(
        std::_Exit(InChild([](NativeTest::Scratch& scratch) {
            const std::string closed = scratch / "closed";
            ::mkdir(closed.c_str(), 0755);
            NativeTest::WriteFile(closed + "/inside", "x");
            ::chmod(closed.c_str(), 0);
            // Dropped only after the folder has been filled and closed, so that the listing is the
            // first access to be refused.
            CHILD_CHECK(NativeTest::DropFileCapabilities(false));
            MFileSystemNative fs;
            fs.Open(MPathString(closed.c_str()), MString(""));
            CHILD_CHECK(fs.First());
            CHILD_CHECK(fs.GetName() == MString("inside"));
            CHILD_CHECK(BypassSecurityClass::GetInstance().IsGranted());
            return true;
        })),
        testing::ExitedWithCode(0), "");
    // A second child is needed for the opposite case, as the first has used up the one attempt of
    // its process.
    EXPECT_EXIT(
        std::_Exit(InChild([](NativeTest::Scratch& scratch) {
            const CoreTest::LogInto log(scratch.Path());
            const std::string closed = scratch / "closed";
            ::mkdir(closed.c_str(), 0);
            CHILD_CHECK(NativeTest::DropFileCapabilities(true));
            MFileSystemNative fs;
            fs.Open(MPathString(closed.c_str()), MString(""));
            CHILD_CHECK(!fs.First());  // no failure: an unreadable folder lists as empty
            return true;
        })),
        testing::ExitedWithCode(0), "");
}

TEST_F(Privileges, MissingHelperEndsTheAttemptSilently) {
    EXPECT_EXIT(
        std::_Exit(InChild([](NativeTest::Scratch& scratch) {
            const CoreTest::LogInto log(scratch.Path());
            // An object of its own rather than GetInstance(), so that it can be given the path of
            // a library that the case never puts there.
            BypassSecurityClass privileges(scratch / "libprivhelper.so");
            CHILD_CHECK(!privileges.Enable());
            CHILD_CHECK(!privileges.IsGranted());
            // With nothing granted to the process there is nothing to pass on to a thread, so this
            // fails too.
            CHILD_CHECK(!privileges.ApplyToThisThread());
            CHILD_CHECK(log.Text().empty());
            return true;
        })),
        testing::ExitedWithCode(0), "");
}

TEST_F(Privileges, SimulatedHelperFailureIsLoggedAndStillGranted) {
    EXPECT_EXIT(
        std::_Exit(InChild([](NativeTest::Scratch& scratch) {
            const CoreTest::LogInto log(scratch.Path());
            // The number is the one the log line starts with. No capabilities are dropped in this
            // child, so the helper really succeeds, and the simulated failure must change the log
            // but not the answer.
            Core::SimulateError(18877709, 100);
            CHILD_CHECK(AddBackupPrivilege());
            CHILD_CHECK(log.Text().find("18877709,Failed to add backup privilege (Simulated Error)") !=
                        std::string::npos);
            return true;
        })),
        testing::ExitedWithCode(0), "");
}

}  // namespace
