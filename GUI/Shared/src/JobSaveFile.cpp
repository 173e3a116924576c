// SaveJobFile: a job saved whole into memory, then put in the place of the
// old file by the platform's file replacement, so that readers never see
// half a job and a failed save keeps the old one.
#include "JobFile.h"

#include "IO/IByteStream.h"
#include "Object/Exception.h"
#include "Platform/FileIO.h"

#include <atomic>
#include <string>

namespace {

// The saves running now, on any thread.
std::atomic<int> runningSaves{0};

class RunningSave {
public:
    RunningSave() { ++runningSaves; }
    ~RunningSave() { --runningSaves; }
    RunningSave(const RunningSave&) = delete;
    RunningSave& operator=(const RunningSave&) = delete;
};

constexpr int kSaveJobFile = 60918347;
constexpr int kReplaceFailed = 38540175;

// A job may hold a password: its file is for its owner only, whatever mode
// the file it replaces had (the scheduler refuses any other).
constexpr mode_t kJobFileMode = 0600;

// A write-only byte stream that collects what is written in a string.
class TextSink : public Core::IByteStream {
public:
    explicit TextSink(std::string& text) : text_(text) { SetName("job file"); }

    int64_t Read(char* /*buffer*/, int64_t /*count*/) override { return 0; }
    int64_t Write(const char* buffer, int64_t count) override {
        text_.append(buffer, static_cast<size_t>(count));
        return count;
    }
    void Close() override {}

private:
    std::string& text_;
};

}  // namespace

void SaveJobFile(JobNodeRef job, const Core::MString& path) {
    Core::Guarded(kSaveJobFile, [&] {
        const RunningSave running;
        std::string text;
        SaveJob(job, Core::MReference<Core::IByteStream>(new TextSink(text)));
        const std::string target(path.view());
        if (const int error = Core::Platform::ReplaceFile(target, text, kJobFileMode, Core::Platform::ModeOnReplace::Given);
            error != 0)
            Core::RaiseWithSystemText(kReplaceFailed, "Cannot replace " + target, error);
    });
}

bool JobSaveRunning() { return runningSaves.load() > 0; }
