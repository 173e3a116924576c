/*
 * Wraps a local file stream over a temporary file: Read and Write go straight through to it, and
 * Close removes the file. For a written message, Close first hands the file to the command
 * processor for import into the target node. Read and Write need inner_, so they must come before
 * Close.
 */
#include "MItemStream.h"

#include "IO/IFileSystemHandler.h"
#include "IO/MURLString.h"
#include "Object/Exception.h"

#include <unistd.h>

namespace {

constexpr int kConstructorCode = 74722664;
constexpr int kDestructorCode = 43780428;
constexpr int kReadCode = 87363465;
constexpr int kWriteCode = 70971234;
constexpr int kCloseCode = 56999265;
constexpr int kNotDeliveredCode = 56999266;

}  // namespace

MItemStream::MItemStream(std::string path, std::string tempName, Mail::File* target, uint64_t generation,
                         bool write, bool createFailed)
    : path_(std::move(path)),
      tempName_(std::move(tempName)),
      target_(target),
      generation_(generation),
      write_(write),
      createFailed_(createFailed) {
    Core::Guarded(kConstructorCode, [&] {
        SetName("MItemStream");
        // No destructor runs for an object whose constructor throws, so the temporary file has to
        // be removed here.
        try {
            Core::MReference<Core::IFileSystem> local =
                Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString("file://"));
            inner_ = local->OpenStream(Core::MPathString(Core::MString(std::string_view(tempName_))),
                                       Core::MString(write_ ? "cwo" : "r"));
        } catch (...) {
            ::unlink(tempName_.c_str());
            throw;
        }
    });
}

MItemStream::~MItemStream() {
    // No exception can leave a destructor, so a caller that must learn of a failed delivery has to
    // call Close itself.
    Core::GuardedNoThrow(kDestructorCode, [&] { Close(); });
}

int64_t MItemStream::Read(char* buffer, int64_t count) {
    return Core::Guarded(kReadCode, [&] { return inner_->Read(buffer, count); });
}

int64_t MItemStream::Write(const char* buffer, int64_t count) {
    return Core::Guarded(kWriteCode, [&] { return inner_->Write(buffer, count); });
}

void MItemStream::Close() {
    Core::Guarded(kCloseCode, [&] {
        // A second Close, such as the destructor's, does nothing: inner_ is dropped on both ways
        // out below.
        if (!inner_.IsValid()) return;
        bool delivered = !write_;
        try {
            // Closed before the import, which reads the file by its name and needs the whole
            // content there.
            inner_->Close();
            if (write_ && target_ != nullptr) {
                std::shared_ptr<Mail::CommandProcessor> processor = Mail::GetCommandProcessor();
                // target_ is a node of the tree of generation_. Once another tree runs it is left
                // alone, delivered stays false and Close raises below.
                if (processor->Generation() == generation_) {
                    Mail::OLCommand import;
                    import.type = Mail::kImportCommand;
                    import.target = target_;
                    import.argument = tempName_;
                    processor->Run(import);
                    delivered = import.state == 1;
                }
            }
        } catch (...) {
            inner_ = Core::MReference<Core::IByteStream>();
            ::unlink(tempName_.c_str());
            throw;
        }
        inner_ = Core::MReference<Core::IByteStream>();
        ::unlink(tempName_.c_str());
        if (!delivered || createFailed_) Core::Raise(kNotDeliveredCode, "Unable to restore the message " + path_);
    });
}
