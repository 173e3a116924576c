/*
 * Replaces a file when the target has none, or when its size or last-written time differs from the
 * source's. A difference in either direction counts, so a newer target file is replaced too.
 */
#include "MReplaceChanged.h"

#include "IO/IFile.h"
#include "IO/MFileTime.h"
#include "Object/Exception.h"

bool MReplaceChanged::ShouldReplace(const Core::MPathString& path, FileSystemRef source, FileSystemRef target) {
    return Core::Guarded(17348137, [&] {
        CheckArguments(path, source, target);
        if (!target->Exists(path)) return true;
        Core::MReference<Core::IByteStream> stream = target->OpenStream(path, Core::MString("r"));
        auto* copy = dynamic_cast<Core::IFile*>(stream.GetObject());
        // Stays true when the stream offers no file details to compare, so such a file is
        // replaced.
        bool changed = true;
        if (copy != nullptr) {
            Core::FILETIME created{}, accessed{}, written{};
            copy->GetTimes(&created, &accessed, &written);
            Core::MFileTime sourceCreated, sourceAccessed, sourceWritten;
            source->GetTimes(sourceCreated, sourceAccessed, sourceWritten);
            changed = copy->GetSize() != source->GetSize() || Core::MFileTime(written) != sourceWritten;
        }
        stream->Close();
        return changed;
    });
}
