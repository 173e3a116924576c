// Trace modes and error simulation, each run in a process of its own: the
// helper program is copied into a fresh folder beside the marker files that
// the case needs, so cases may run in parallel.
#include "Platform/System.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A running copy of the helper with pipes on its standard output and error.
class Helper {
public:
    Helper(const std::string& program, const std::vector<std::string>& args) {
        int out[2];
        int err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        fds_[0] = out[0];
        fds_[1] = err[0];
    }
    ~Helper() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
        for (int fd : fds_)
            if (fd >= 0) ::close(fd);
    }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    bool Started() const { return pid_ > 0; }

    // Reads until both pipes end, or until done() holds, or until timeout.
    void Read(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        while ((fds_[0] >= 0 || fds_[1] >= 0) && !done()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return;
            pollfd polls[2] = {{fds_[0], POLLIN, 0}, {fds_[1], POLLIN, 0}};
            if (::poll(polls, 2, static_cast<int>(left.count())) <= 0) continue;
            for (int i = 0; i < 2; ++i) {
                if (fds_[i] < 0 || polls[i].revents == 0) continue;
                char buffer[4096];
                const ssize_t n = ::read(fds_[i], buffer, sizeof buffer);
                if (n <= 0) {
                    ::close(fds_[i]);
                    fds_[i] = -1;
                } else {
                    (i == 0 ? out : err).append(buffer, static_cast<size_t>(n));
                }
            }
        }
    }

    // Reads to the end and returns the exit status (-1 when it did not end).
    int Finish() {
        Read([] { return false; }, std::chrono::seconds(30));
        return Wait();
    }

    std::string out;
    std::string err;

private:
    int Wait() {
        int status = 0;
        const pid_t pid = pid_;
        pid_ = -1;
        if (::waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t pid_ = -1;
    int fds_[2] = {-1, -1};
};

// A folder holding a copy of the helper program and whatever markers a case
// puts beside it; the log folder is a subfolder of it.
class TraceProcess : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy_file(Core::Platform::ExecutableFolder() + "tracetest/cwtracetest", program);
        fs::create_directory(logDir);
    }
    void Mark(const char* name) { CoreTest::WriteFile(folder / name, "\n"); }
    std::string Log() const { return CoreTest::ReadFile(logDir + "/errors.log"); }

    // The bodies of the lines in errors.log.
    std::vector<std::string> LogTexts() const {
        const std::string log = Log();
        const std::regex line(R"(\d+-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\t-?\d+: ([^\r\n]*)  \r\n)");
        std::vector<std::string> texts;
        for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it) texts.push_back((*it)[1]);
        return texts;
    }

    // Runs "trace" to its end with the given points; returns its thread count.
    int TraceAndCountThreads(const std::vector<std::string>& points) {
        std::vector<std::string> args{"trace", logDir, "0"};
        args.insert(args.end(), points.begin(), points.end());
        Helper helper(program, args);
        EXPECT_TRUE(helper.Started());
        EXPECT_EQ(helper.Finish(), 0) << helper.err;
        std::smatch m;
        if (!std::regex_search(helper.out, m, std::regex(R"(threads=(\d+))"))) return -1;
        return std::stoi(m[1]);
    }

    // The draws of "sim" as a text of "1" and "0".
    std::string Draws(const std::string& filter, const std::string& percent, int drawCode, int draws) {
        Helper helper(program, {"sim", filter, percent, std::to_string(drawCode), std::to_string(draws)});
        EXPECT_TRUE(helper.Started());
        EXPECT_EQ(helper.Finish(), 0) << helper.err;
        return helper.out;
    }

    CoreTest::TempFolder folder;
    const std::string program = folder / "cwtracetest";
    const std::string logDir = folder / "logs";
};

int Ones(const std::string& draws) { return static_cast<int>(std::count(draws.begin(), draws.end(), '1')); }

}  // namespace

TEST_F(TraceProcess, WithoutMarkersTracePointsAreDroppedAndNoThreadStarts) {
    const int plain = TraceAndCountThreads({"hello", "7"});
    EXPECT_EQ(Log(), "");
    Mark("trace1.dat");
    EXPECT_EQ(TraceAndCountThreads({"hello", "7"}), plain + 1);
    EXPECT_EQ(Log(), "");
}

TEST_F(TraceProcess, SecondMarkerLogsTracePointsOutsideTheBusyCoreClasses) {
    Mark("trace2.dat");
    TraceAndCountThreads({"hello", "7", "MReference x", "1", "a MString b", "2", "MCriticalSection", "3",
                          "MPathString", "4", "xMListImplVector", "5", "mstring", "6", "done", "-3"});
    const std::vector<std::string> expected{"hello\t7", "mstring\t6", "done\t-3"};
    EXPECT_EQ(LogTexts(), expected) << Log();
}

TEST_F(TraceProcess, FirstMarkerDumpsAnEmptyPointEverySecond) {
    Mark("trace1.dat");
    const auto start = Clock::now();
    Helper helper(program, {"trace", logDir, "20000"});
    ASSERT_TRUE(helper.Started());
    const std::string idle = "\t0\r\n";
    helper.Read([&] { return helper.err.size() >= 2 * idle.size(); }, std::chrono::seconds(10));
    EXPECT_TRUE(std::regex_match(helper.err, std::regex("(\t0\r\n){2,}"))) << helper.err;
    // The second line follows a pause of a second after the first.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1000));
}

TEST_F(TraceProcess, FirstMarkerWinsAndDumpsTheLatestPoint) {
    Mark("trace1.dat");
    Mark("trace2.dat");
    Helper helper(program, {"trace", logDir, "20000", "MString", "1", "hello", "7"});
    ASSERT_TRUE(helper.Started());
    const std::string point = "hello\t7\r\n";
    helper.Read([&] { return helper.err.find(point) != std::string::npos; }, std::chrono::seconds(10));
    // Dumps written before the points were recorded show the empty point.
    EXPECT_TRUE(std::regex_match(helper.err, std::regex("(\t0\r\n)*(hello\t7\r\n)+"))) << helper.err;
    EXPECT_EQ(Log(), "");
}

TEST_F(TraceProcess, SimulationIsOffUntilSwitchedOn) {
    EXPECT_EQ(Draws("none", "100", 1, 2000), std::string(2000, '0'));
}

TEST_F(TraceProcess, SimulationFiresForTheFilteredCodeAtTheGivenRate) {
    EXPECT_EQ(Draws("0", "100", 1, 2000), std::string(2000, '1'));
    EXPECT_EQ(Draws("0", "0", 1, 2000), std::string(2000, '0'));
    EXPECT_EQ(Draws("5", "100", 6, 2000), std::string(2000, '0'));
    EXPECT_EQ(Draws("5", "100", 5, 2000), std::string(2000, '1'));
    // Over one period of 6355 draws about 1 % fire.
    const int onePercent = Ones(Draws("0", "1", 1, 6355));
    EXPECT_GE(onePercent, 50);
    EXPECT_LE(onePercent, 80);
}

TEST_F(TraceProcess, DrawsRepeatAfter6355) {
    constexpr size_t kPeriod = 6355;
    const std::string draws = Draws("0", "50", 1, 3 * kPeriod);
    ASSERT_EQ(draws.size(), 3 * kPeriod);
    EXPECT_EQ(draws.substr(0, kPeriod), draws.substr(kPeriod, kPeriod));
    EXPECT_EQ(draws.substr(0, kPeriod), draws.substr(2 * kPeriod, kPeriod));
    const int half = Ones(draws.substr(0, kPeriod));
    EXPECT_GE(half, 3000);
    EXPECT_LE(half, 3355);
}
