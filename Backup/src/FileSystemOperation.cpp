#include "FileSystemOperation.h"

#include "IO/IFile.h"
#include "Object/Exception.h"
#include "Platform/System.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace {

using Core::MString;

constexpr int kSetStreamsCode = 93488633;
constexpr int kSourceModeCode = 28871718;
constexpr int kTargetModeCode = 89359605;
constexpr int kNoBytesTakenCode = 46228652;
constexpr int kDifferentSizeCode = 40842659;
constexpr int kDifferentDataCode = 69399290;
constexpr int kTargetReadRetries = 1000;

// The stream as a file, or null.
Core::IFile* AsFile(const IFileSystemOperation::Stream& stream) {
    if (!stream.IsValid()) return nullptr;
    return dynamic_cast<Core::IFile*>(stream.GetObject());
}

// Whether a failed attribute write was refused by the file's rights or its
// file system: the user's own read-only file or a file of another user (a
// user attribute is written with write permission only), a read-only mount,
// a file system without user attributes. The failure carries the system's
// text of the error after ", ".
bool MarkRefused(std::string_view message) {
    for (const int refusal : {EACCES, EPERM, EROFS, ENOTSUP})
        if (message.find(", " + Core::Platform::SystemErrorText(refusal)) != std::string_view::npos) return true;
    return false;
}

}  // namespace

IFileSystemOperation::~IFileSystemOperation() {
    Core::GuardedNoThrow(kSetStreamsCode, [&] { DiscardReplacement(); });
}

void IFileSystemOperation::SetStreams(Stream newSource, Stream newTarget, const MString& newSourcePath,
                                      const MString& newTargetPath) {
    Core::Guarded(kSetStreamsCode, [&] {
        if (source.IsValid()) source->Close();
        DiscardReplacement();
        source = std::move(newSource);
        target = std::move(newTarget);
        sourcePath = newSourcePath;
        targetPath = newTargetPath;
    });
}

int64_t IFileSystemOperation::Skip(int64_t count) {
    if (Core::IFile* file = AsFile(source)) return file->Seek(count, 'b');
    std::array<char, kBlockSize> discard;
    int64_t last = 1;
    while (last > 0 && count > 0) {
        last = source->Read(discard.data(), std::min(count, kBlockSize));
        count -= last;
    }
    return last;
}

void IFileSystemOperation::ResetArchiveBit() {
    Core::IFile* file = AsFile(source);
    if (file == nullptr) return;
    try {
        const MString attributes = file->GetAttrib();
        // A file whose bit is clear already keeps its attributes untouched.
        if (attributes.Pos('a') > 0) file->SetAttrib(attributes.Replace(MString("a"), MString("")));
    } catch (const Core::Exception& e) {
        if (MarkRefused(e.Message())) return;
        throw Core::Exception(std::string(MString(std::string_view(e.Message()))
                                              .Replace(MString("set attributes failed"), MString("reset archive bit failed"))
                                              .view()),
                              e.File(), e.Line());
    }
}

void IFileSystemOperation::KeepOldTarget(Core::MReference<Core::IFileSystem> fileSystem) {
    replacedIn = std::move(fileSystem);
}

bool IFileSystemOperation::DiscardReplacement() {
    if (!replacedIn.IsValid()) return false;
    const Core::MReference<Core::IFileSystem> fileSystem = replacedIn;
    replacedIn = Core::MReference<Core::IFileSystem>();
    if (target.IsValid()) target->Close();
    fileSystem->Command(MString(Core::kDiscardReplacementCommand), targetPath);
    return true;
}

void IFileSystemOperation::FinishEntry() {
    if (carrySourceTime_) {
        Core::IFile* from = AsFile(source);
        Core::IFile* to = AsFile(target);
        if (from != nullptr && to != nullptr) {
            Core::FILETIME created{}, accessed{}, written{};
            from->GetTimes(&created, &accessed, &written);
            to->SetTimes(nullptr, nullptr, &written);
        }
    }
    CloseStreams();
    if (!replacedIn.IsValid()) return;
    if (replacedIn->Command(MString(Core::kPutInPlaceCommand), targetPath) != MString("1"))
        Core::RaiseWithSystemText(Core::kNotReplacedCode, "Unable to replace: " + std::string(targetPath.view()), errno);
    if (auto* behind = dynamic_cast<Core::IWritesBehind*>(replacedIn.GetObject());
        behind != nullptr && std::none_of(writingBehind_.begin(), writingBehind_.end(),
                                          [&](const auto& known) { return known.second == behind; }))
        writingBehind_.emplace_back(replacedIn, behind);
    replacedIn = Core::MReference<Core::IFileSystem>();
}

std::vector<Core::IWritesBehind::Failure> IFileSystemOperation::TakeWriteFailures(bool wait) {
    std::vector<Core::IWritesBehind::Failure> failures;
    for (const auto& [fileSystem, behind] : writingBehind_)
        for (Core::IWritesBehind::Failure& failure : behind->TakeWriteFailures(wait))
            failures.push_back(std::move(failure));
    return failures;
}

void IFileSystemOperation::CloseStreams() {
    if (source.IsValid()) source->Close();
    if (target.IsValid()) target->Close();
}

// --- Copy ---------------------------------------------------------------

MString MFileSystemOperationCopy::GetSourceMode() {
    return Core::Guarded(kSourceModeCode, [] { return MString("r"); });
}

MString MFileSystemOperationCopy::GetTargetMode() {
    return Core::Guarded(kTargetModeCode, [&] { return targetMode.Length() > 0 ? targetMode : MString("cwo"); });
}

int MFileSystemOperationCopy::Step() {
    return Core::Guarded(kStepCode, [&]() -> int {
        if (!source.IsValid() || !target.IsValid()) {
            CloseStreams();
            return 0;
        }
        const int64_t read = source->Read(buffer_.data(), kBlockSize);
        if (read > 0) {
            int64_t taken = 0;
            while (taken < read) {
                const int64_t written = target->Write(buffer_.data() + taken, read - taken);
                // A stream that takes nothing and raises nothing would loop for ever.
                if (written <= 0)
                    Core::Raise(kNoBytesTakenCode, std::string("Unable to write to target: ") + std::string(targetPath.view()));
                taken += written;
            }
        } else if (read == 0) {
            FinishEntry();
        }
        return static_cast<int>(read);
    });
}

Core::MReference<IFileSystemOperation> MFileSystemOperationCopy::Clone() { return CloneAs<MFileSystemOperationCopy>(); }

// --- Compare ------------------------------------------------------------

MString MFileSystemOperationCompare::GetSourceMode() {
    return Core::Guarded(kSourceModeCode, [] { return MString("r"); });
}

MString MFileSystemOperationCompare::GetTargetMode() {
    return Core::Guarded(kTargetModeCode, [] { return MString("r"); });
}

int MFileSystemOperationCompare::Step() {
    return Core::Guarded(kStepCode, [&]() -> int {
        if (!source.IsValid() || !target.IsValid()) {
            CloseStreams();
            return 0;
        }
        sourceBuffer_.fill(0);
        const int64_t read = source->Read(sourceBuffer_.data(), kBlockSize);
        const std::string path(sourcePath.view());
        if (read > 0) {
            targetBuffer_.fill(0);
            int64_t arrived = std::max<int64_t>(0, target->Read(targetBuffer_.data(), read));
            for (int retry = 0; arrived < read && retry < kTargetReadRetries; ++retry) {
                Core::Platform::SleepMs(1);
                arrived += std::max<int64_t>(0, target->Read(targetBuffer_.data() + arrived, read - arrived));
            }
            if (arrived < read) Core::Raise(kDifferentSizeCode, "Different Size: " + path);
            if (std::memcmp(sourceBuffer_.data(), targetBuffer_.data(), static_cast<size_t>(read)) != 0)
                Core::Raise(kDifferentDataCode, "Different Data: " + path);
        } else if (read == 0) {
            // A target that goes on past the source's end is no copy of it.
            char extra = 0;
            if (target->Read(&extra, 1) > 0) Core::Raise(kDifferentSizeCode, "Different Size: " + path);
            CloseStreams();
        }
        return static_cast<int>(read);
    });
}

Core::MReference<IFileSystemOperation> MFileSystemOperationCompare::Clone() {
    return CloneAs<MFileSystemOperationCompare>();
}
