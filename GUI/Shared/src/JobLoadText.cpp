// LoadJobText: a job read from a text already in memory, through LoadJob.
#include "JobFile.h"

#include "IO/IByteStream.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace {

// A read-only byte stream over a text that outlives it.
class TextSource : public Core::IByteStream {
public:
    TextSource(const std::string& text, const Core::MString& name) : text_(text) { SetName(name); }

    int64_t Read(char* buffer, int64_t count) override {
        const size_t taken = std::min(static_cast<size_t>(std::max<int64_t>(count, 0)), text_.size() - position_);
        std::memcpy(buffer, text_.data() + position_, taken);
        position_ += taken;
        return static_cast<int64_t>(taken);
    }
    int64_t Write(const char* /*buffer*/, int64_t /*count*/) override { return 0; }
    void Close() override {}

private:
    const std::string& text_;
    size_t position_ = 0;
};

}  // namespace

void LoadJobText(JobNodeRef job_list, const std::string& text, const Core::MString& textName, Core::MString name) {
    LoadJob(std::move(job_list), Core::MReference<Core::IByteStream>(new TextSource(text, textName)), std::move(name));
}
