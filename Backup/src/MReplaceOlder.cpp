#include "MReplaceOlder.h"

#include "IO/IFile.h"
#include "IO/MFileTime.h"
#include "Object/Exception.h"

#include <cstring>
#include <vector>

namespace {

constexpr int64_t kCompareBlock = 64 * 1024;

// Moves target onto the entry named name in folder; false when none is listed.
bool FindEntry(Core::IFileSystem& target, const Core::MPathString& folder, const Core::MString& name) {
    target.Open(folder, "");
    for (bool more = target.First(); more; more = target.Next())
        if (target.GetName() == name) return true;
    return false;
}

// Reads up to count bytes into buffer, short only where the stream ends.
int64_t ReadUpTo(Core::IByteStream& stream, char* buffer, int64_t count) {
    int64_t got = 0;
    while (got < count) {
        const int64_t read = stream.Read(buffer + got, count - got);
        if (read <= 0) break;
        got += read;
    }
    return got;
}

// Whether the source's current entry and the target's file at path differ in
// size or in a byte. Both streams are closed before it answers.
bool Differs(const Core::MPathString& path, Core::IFileSystem& source, Core::IFileSystem& target) {
    Core::MReference<Core::IByteStream> held = target.OpenStream(path, Core::MString("r"));
    struct Closing {
        Core::MReference<Core::IByteStream>& stream;
        ~Closing() {
            if (stream.IsValid()) stream->Close();
        }
    } closeHeld{held};
    if (auto* file = dynamic_cast<Core::IFile*>(held.GetObject()); file != nullptr && file->GetSize() != source.GetSize())
        return true;
    Core::MReference<Core::IByteStream> backedUp = source.OpenStream(Core::MPathString(source.GetName()), Core::MString("r"));
    Closing closeBackedUp{backedUp};
    std::vector<char> fromBackup(kCompareBlock), fromTarget(kCompareBlock);
    for (;;) {
        const int64_t got = ReadUpTo(*backedUp, fromBackup.data(), kCompareBlock);
        if (ReadUpTo(*held, fromTarget.data(), kCompareBlock) != got) return true;
        if (std::memcmp(fromBackup.data(), fromTarget.data(), static_cast<size_t>(got)) != 0) return true;
        if (got < kCompareBlock) return false;
    }
}

}  // namespace

bool MReplaceOlder::ShouldReplace(const Core::MPathString& path, FileSystemRef source, FileSystemRef target) {
    return Core::Guarded(11819097, [&] {
        CheckArguments(path, source, target);
        if (!target->Exists(path)) return true;
        Core::MFileTime created, accessed, sourceWritten;
        source->GetTimes(created, accessed, sourceWritten);
        // A backup that keeps no times (an archive) cannot say which copy is
        // older: the file there is replaced where it is not the backed-up one.
        if (sourceWritten == Core::MFileTime()) return Differs(path, *source, *target);
        const Core::MPathString saved = target->GetPath();
        bool newer = false;
        if (FindEntry(*target, path.Parent(), path.File())) {
            Core::MFileTime targetWritten;
            target->GetTimes(created, accessed, targetWritten);
            newer = sourceWritten > targetWritten;
        }
        target->Open(saved, "");
        return newer;
    });
}
