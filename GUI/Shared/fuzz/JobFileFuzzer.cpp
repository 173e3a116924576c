// Feeds arbitrary bytes to LoadJob, under a job list that already holds a
// job of the name it loads with, and saves what it read.
#include "JobFile.h"
#include "JobNode.h"
#include "Object/Exception.h"
#include "IsolatedRegistry.h"
#include "ObjectRegistry/IObjectRegistry.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

class BytesStream : public Core::IByteStream {
public:
    BytesStream(const uint8_t* data, size_t size) : data_(reinterpret_cast<const char*>(data), size) {}
    int64_t Read(char* buffer, int64_t count) override {
        const size_t n = std::min(static_cast<size_t>(count), data_.size() - position_);
        std::memcpy(buffer, data_.data() + position_, n);
        position_ += n;
        return static_cast<int64_t>(n);
    }
    int64_t Write(const char* /*buffer*/, int64_t count) override { return count; }
    void Close() override {}

private:
    std::string data_;
    size_t position_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool setUp = [] {
        CoreTest::IsolateProcessRegistryInTemp();
        Core::IObjectRegistry::GetInstance()->SetString("closing", "1");
        Core::SetLogDir("%off%");  // no errors.log from the thousands of runs
        // A request value takes its default: no dialog.
        return true;
    }();
    (void)setUp;
    JobNodeRef list(new JobNode("jobs", NodeRef()));
    JobNodeRef(new JobNode("Daily", NodeRef(list)))->AddNode(Core::MPathString("A/B"), "v");
    const Core::MString name(size > 0 && data[0] % 2 ? "Daily" : "");
    try {
        LoadJob(list, Core::MReference<Core::IByteStream>(new BytesStream(data, size)), name);
        for (int i = 0; i < list->GetChildCount(); ++i)
            SaveJob(JobNodeRef(list->GetChild(i)), Core::MReference<Core::IByteStream>(new BytesStream(nullptr, 0)));
    } catch (const Core::Exception&) {
        // malformed input may be refused; it must not crash or hang
    }
    return 0;
}
