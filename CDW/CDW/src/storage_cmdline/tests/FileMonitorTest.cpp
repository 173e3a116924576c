// The folder monitor on a folder of the test's own.
#include "FileMonitor.h"
#include "ServiceRun.h"
#include "TempFolder.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <vector>

namespace {

using DiscTest::WaitFor;

// Both times a test sets come from this one value, so two files given it agree down to the
// nanosecond.
constexpr timespec kFixedTime{1700000000, 123456789};

class FileMonitorTest : public ::testing::Test {
protected:
    // Sets the callback and the pattern before the folder, because setting the folder is what
    // starts the watch. Returns once the monitor is watching, so later changes in a test happen
    // under its eyes.
    void Watch(const std::string& pattern = "action.in") {
        monitor.set_callback([this](int32_t* event) {
            const std::lock_guard lock(eventsLock);
            events.push_back(*event);
        });
        monitor.set_file(pattern);
        monitor.set_directory(folder.Path());
        ASSERT_TRUE(WaitFor([&] { return monitor.is_watching(); }));
    }
    // The callback fills events under the same lock, so a test reads a copy and never the vector
    // itself.
    std::vector<int32_t> Events() {
        const std::lock_guard lock(eventsLock);
        return events;
    }
    // Waits for count events in all and answers them.
    std::vector<int32_t> EventsOnceThereAre(size_t count) {
        // The result is ignored on purpose: after a timeout the caller gets the events so far, and
        // its own comparison fails showing them.
        WaitFor([&] { return Events().size() >= count; });
        return Events();
    }
    void Write(const std::string& name, const std::string& text) { std::ofstream(folder / name, std::ios::trunc) << text; }
    void WriteAtomically(const std::string& name, const std::string& text) { DiscTest::WriteAtomically(folder / name, text); }
    // The file's last-write time set to a fixed instant.
    void SetModified(const std::string& name) {
        const timespec times[2] = {kFixedTime, kFixedTime};
        ASSERT_EQ(::utimensat(AT_FDCWD, (folder / name).c_str(), times, 0), 0);
    }

    CoreTest::TempFolder folder;
    std::mutex eventsLock;
    std::vector<int32_t> events;
    // Declared last and so destroyed first: the lock, the events and the folder that it uses
    // outlive it.
    FileMonitor monitor;
};

TEST_F(FileMonitorTest, AFileThatIsThereBeforeTheStartIsReportedOnceAsModified) {
    Write("action.in", "action=first");
    Write("other.txt", "x");
    // Both files exist before the watch starts, which is why the expected event is modified and
    // not created.
    Watch();
    EXPECT_EQ(EventsOnceThereAre(1), std::vector<int32_t>{FileMonitor::EVENT_MODIFIED});
}

TEST_F(FileMonitorTest, DeletingReportsDeletedOnceAndWritingAgainReportsCreated) {
    Write("action.in", "one");
    Watch();
    // The first event must arrive before the file is deleted, or the monitor might never have seen
    // it.
    ASSERT_EQ(EventsOnceThereAre(1).size(), 1u);
    ASSERT_EQ(::unlink((folder / "action.in").c_str()), 0);
    ASSERT_EQ(EventsOnceThereAre(2).size(), 2u);
    Write("other.txt", "wakes the monitor, reports nothing");
    WriteAtomically("action.in", "two");
    EXPECT_EQ(EventsOnceThereAre(3),
              (std::vector<int32_t>{FileMonitor::EVENT_MODIFIED, FileMonitor::EVENT_DELETED, FileMonitor::EVENT_CREATED}));
}

TEST_F(FileMonitorTest, RewritingWithTheSameSizeAndTimeReportsNothingButARenameOverItDoes) {
    Write("action.in", "same");
    SetModified("action.in");
    Watch();
    ASSERT_EQ(EventsOnceThereAre(1).size(), 1u);

    // Rewritten in place with the same size and time, then closed: a scan.
    const int fd = ::open((folder / "action.in").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // Without O_TRUNC the four new bytes replace the old four, so the size stays 4 throughout. The
    // write changes the file's time, and futimens sets it back before the close.
    ASSERT_EQ(::write(fd, "SAME", 4), 4);
    const timespec times[2] = {kFixedTime, kFixedTime};
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
    // Prepared under a name the pattern does not match, with equal size and time, so that only the
    // inode differs after the rename.
    Write("action.new", "SAME");
    SetModified("action.new");
    ASSERT_EQ(::rename((folder / "action.new").c_str(), (folder / "action.in").c_str()), 0);
    // The rename is seen as a change, by the new file's inode; the rewrite
    // before it reports nothing.
    EXPECT_EQ(EventsOnceThereAre(2), (std::vector<int32_t>{FileMonitor::EVENT_MODIFIED, FileMonitor::EVENT_MODIFIED}));
    Write("action.in", "a longer text");
    EXPECT_EQ(EventsOnceThereAre(3).size(), 3u);
}

TEST_F(FileMonitorTest, APatternMatchesOnlyItsNames) {
    Watch("*.in");
    Write("notes.txt", "x");
    // The temporary name b.in.writing does not end in .in, so only the rename to b.in counts.
    WriteAtomically("b.in", "x");
    EXPECT_EQ(EventsOnceThereAre(1), std::vector<int32_t>{FileMonitor::EVENT_CREATED});
}

TEST_F(FileMonitorTest, ShutdownWakesAWaitingMonitorAndItCanStartAgain) {
    Watch();
    monitor.shutdown();
    // Checked without waiting: the monitor must have stopped watching by the time shutdown
    // returns.
    EXPECT_FALSE(monitor.is_watching());
    // Only the folder is set again; the event expected below shows that the callback and the
    // pattern survive a shutdown.
    monitor.set_directory(folder.Path());
    ASSERT_TRUE(WaitFor([&] { return monitor.is_watching(); }));
    WriteAtomically("action.in", "x");
    EXPECT_EQ(EventsOnceThereAre(1), std::vector<int32_t>{FileMonitor::EVENT_CREATED});
}

TEST_F(FileMonitorTest, WithoutAFolderTheThreadEndsAtOnce) {
    monitor.set_file("action.in");
    // No folder was set, so the thread is started by hand, joinable so that wait can collect it.
    EXPECT_EQ(monitor.activate(THR_NEW_LWP | THR_JOINABLE, 1), 0);
    EXPECT_EQ(monitor.wait(), 0);
    EXPECT_FALSE(monitor.is_watching());
}

}  // namespace
