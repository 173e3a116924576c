// SaveJobFile: a job written to a temporary file beside its place, flushed
// and renamed over the old file, so that readers never see half a job and a
// failed save keeps the old one.
#include "JobFile.h"

#include "IO/IByteStream.h"
#include "Object/Exception.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

constexpr int kSaveJobFile = 60918347;

// A write-only byte stream over an open descriptor, which it does not own.
class DescriptorStream : public Core::IByteStream {
public:
    explicit DescriptorStream(int descriptor) : descriptor_(descriptor) { SetName("job file"); }

    int64_t Read(char* /*buffer*/, int64_t /*count*/) override { return 0; }
    int64_t Write(const char* buffer, int64_t count) override {
        for (;;) {
            const ssize_t written = ::write(descriptor_, buffer, static_cast<size_t>(count));
            if (written >= 0) return written;
            if (errno != EINTR) Core::RaiseWithSystemText(46228652, "Write failed: job file", errno);
        }
    }
    void Close() override {}

private:
    int descriptor_;
};

// The folder part of path ("." for a bare file name).
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

void SaveJobFile(JobNodeRef job, const Core::MString& path) {
    Core::Guarded(kSaveJobFile, [&] {
        const std::string target(path.view());
        std::string temporary = target + ".XXXXXX";
        const int descriptor = ::mkstemp(temporary.data());  // created 0600
        if (descriptor < 0)
            Core::RaiseWithSystemText(38540172, "Cannot create " + temporary, errno);
        bool open = true;
        try {
            SaveJob(job, Core::MReference<Core::IByteStream>(new DescriptorStream(descriptor)));
            if (::fsync(descriptor) != 0) Core::RaiseWithSystemText(38540173, "Cannot flush " + temporary, errno);
            open = false;
            if (::close(descriptor) != 0) Core::RaiseWithSystemText(38540174, "Cannot close " + temporary, errno);
        } catch (...) {
            if (open) ::close(descriptor);
            ::unlink(temporary.c_str());
            throw;
        }
        if (::rename(temporary.c_str(), target.c_str()) != 0) {
            const int error = errno;
            ::unlink(temporary.c_str());
            Core::RaiseWithSystemText(38540175, "Cannot replace " + target, error);
        }
        const int folder = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
    });
}
