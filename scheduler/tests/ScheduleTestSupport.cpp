/*
 * Gathers the schedule library's output in one buffer and replaces its clock, so that tests can
 * wait for lines and choose the time. The global environment installs Catch as the output sink
 * before the tests run; Catch appends under linesLock and wakes WaitForLine. All tests in the
 * program share that buffer, so they clear it before looking for new lines. FixedClock stores its
 * time under a separate lock, and the library reads it through ReadFixed.
 */
#include "ScheduleTestSupport.h"

#include "IsolatedRegistry.h"
#include "JobFile.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "Platform/System.h"
#include "ScheduleOutput.h"
#include "Thread/MCriticalSection.h"


#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace SchedTest {
namespace {

std::mutex linesLock;
std::mutex clockLock;
std::condition_variable linesGrew;
std::string lines;

void Catch(const char* text, size_t length) {
    std::lock_guard<std::mutex> guard(linesLock);
    lines.append(text, length);
    linesGrew.notify_all();
}

SYSTEMTIME fixedNow{};
SYSTEMTIME ReadFixed() {
    std::lock_guard<std::mutex> guard(clockLock);
    return fixedNow;
}

class Environment : public ::testing::Environment {
public:
    void SetUp() override {
        Core::SetMainThread(Core::Platform::CurrentThreadId());
        CoreTest::IsolateProcessRegistryInTemp();
        Core::IObjectRegistry::GetInstance()->SetString("closing", "1");  // saves do not pause
        ScheduleOutput::SetSink(Catch);
    }
    void TearDown() override { Core::CloseObjectRegistry(); }
};

// Initializing this variable registers the environment before main runs; GoogleTest then owns the
// object and deletes it.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace

std::string Lines() {
    std::lock_guard<std::mutex> guard(linesLock);
    return lines;
}

void ClearLines() {
    std::lock_guard<std::mutex> guard(linesLock);
    lines.clear();
}

bool WaitForLine(const std::string& part, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> guard(linesLock);
    // Text already in the buffer satisfies the wait at once, so clear it before the action that
    // should write the line.
    return linesGrew.wait_for(guard, timeout, [&] { return lines.find(part) != std::string::npos; });
}

int CountLines(const std::string& part) {
    const std::string all = Lines();
    int count = 0;
    for (size_t at = all.find(part); at != std::string::npos; at = all.find(part, at + 1)) ++count;
    return count;
}

// Fields absent from the text stay 0. The fraction is read as a whole number of milliseconds:
// ".500" is 500, but ".5" is 5.
SYSTEMTIME At(const std::string& text) {
    SYSTEMTIME time{};
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
    std::sscanf(text.c_str(), "%u-%u-%u %u:%u:%u.%u", &year, &month, &day, &hour, &minute, &second, &ms);
    time.wYear = static_cast<uint16_t>(year);
    time.wMonth = static_cast<uint16_t>(month);
    time.wDay = static_cast<uint16_t>(day);
    time = SystemTimeAddDays(time, 0);  // the day of the week
    time.wHour = static_cast<uint16_t>(hour);
    time.wMinute = static_cast<uint16_t>(minute);
    time.wSecond = static_cast<uint16_t>(second);
    time.wMilliseconds = static_cast<uint16_t>(ms);
    return time;
}

std::string Text(const SYSTEMTIME& time) {
    char text[40];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", time.wYear, time.wMonth, time.wDay, time.wHour,
                  time.wMinute, time.wSecond);
    return text;
}

FixedClock::FixedClock(const SYSTEMTIME& now) {
    // The time is stored before the source is switched, so the library never reads an older value.
    Set(now);
    ScheduleClock::SetSource(ReadFixed);
}

void FixedClock::Set(const SYSTEMTIME& now) {
    std::lock_guard<std::mutex> guard(clockLock);
    fixedNow = now;
}

// Removes the source altogether rather than restoring a previous one, so these clocks must not be
// nested.
FixedClock::~FixedClock() { ScheduleClock::SetSource(nullptr); }

void SaveJob(const std::string& path, const JobNodes& nodes) {
    // "/tmp/Daily.xml" gives the file "Daily.xml" and a job named "Daily"; only the last extension
    // is cut.
    const std::string file = path.substr(path.rfind('/') + 1);
    JobNodeRef list(new JobNode("jobs", NodeRef()));
    JobNodeRef job(new JobNode(Core::MString(std::string_view(file.substr(0, file.rfind('.')))), NodeRef(list)));
    for (const auto& [node, value] : nodes)
        job->AddNode(Core::MPathString(Core::MString(std::string_view(node))), Core::MString(std::string_view(value)));
    SaveJobFile(job, Core::MString(std::string_view(path)));
}

JobNodes DailySchedule(const std::string& id, const std::string& jobName, const std::string& starttime) {
    const std::string at = "Schedule/" + id + "/";
    return {{at + "Type", "Daily"},         {at + "StartTime", starttime}, {at + "BeginDate", "2000-01-01"},
            {at + "EndDate", "2100-01-01"}, {at + "Weekdays", "1"},        {at + "Weekends", "1"},
            {at + "Args", jobName + ".xml -r" + id}};
}


}  // namespace SchedTest
