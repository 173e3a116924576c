#include "ArchiveReplacement.h"

#include "IO/IFile.h"
#include "IO/OpenMode.h"
#include "IO/PathWithReplacement.h"

#include <random>
#include <string>

namespace {

// Six letters that no other run is likely to pick.
std::string RunMark() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    std::string mark;
    for (int letter = 0; letter < 6; ++letter) mark += kLetters[pick(random)];
    return mark;
}


}  // namespace

ArchiveReplacement::~ArchiveReplacement() { Discard(); }

Core::MPathString ArchiveReplacement::WritePath(const FileSystemRef& location, const Core::MPathString& finalPath) {
    for (const Volume& volume : volumes_)
        if (volume.finalPath == finalPath) return volume.writePath;
    // Appended piece by piece: `"." + RunMark()` draws a false
    // -Wstringop-overflow from GCC 12 in optimised builds.
    std::string suffix(1, '.');
    suffix += RunMark();
    suffix += Core::kReplacementSuffix;
    const Core::MPathString writePath(Core::MString(finalPath) + Core::MString(std::string_view(suffix)));
    volumes_.push_back(Volume{location, finalPath, writePath, IdentityOf(location, finalPath)});
    return writePath;
}

Core::MString ArchiveReplacement::WriteMode(const Core::MString& mode) {
    const Core::OpenMode letters(mode);
    const std::string_view text = mode.view();
    return letters.mainLetters.Replace(Core::MString("o"), Core::MString("")) +
           Core::MString(text.substr(letters.mainLetters.view().size()));
}

Core::MPathString ArchiveReplacement::ReadablePath(const Core::MPathString& finalPath) const {
    for (const Volume& volume : volumes_)
        if (volume.finalPath == finalPath) return volume.writePath;
    return finalPath;
}

bool ArchiveReplacement::KeepsEarlierArchive() const {
    for (const Volume& volume : volumes_)
        if (volume.earlier) return true;
    return false;
}

std::optional<ArchiveReplacement::Identity> ArchiveReplacement::IdentityOf(const FileSystemRef& location,
                                                                           const Core::MPathString& path) {
    std::optional<Identity> identity;
    Core::GuardedNoThrow(30471634, [&] {
        if (!location->Exists(path)) return;
        Core::MReference<Core::IByteStream> stream = location->OpenStream(path, Core::MString("r"));
        if (auto* file = dynamic_cast<Core::IFile*>(stream.GetObject())) {
            Core::FILETIME created{}, accessed{}, written{};
            file->GetTimes(&created, &accessed, &written);
            identity = Identity{file->GetSize(), (uint64_t{written.dwHighDateTime} << 32) | written.dwLowDateTime};
        } else {
            identity = Identity{};  // there, and nothing more known
        }
        stream->Close();
    });
    return identity;
}

ArchiveReplacement::Outcome ArchiveReplacement::PutVolumeInPlace(const Volume& volume) {
    // The looks and the rename are one step among the runs that share the
    // folder: two that finish together cannot both find the earlier archive
    // in place and both rename over it.
    struct HeldPlace {
        const Volume& volume;
        explicit HeldPlace(const Volume& held) : volume(held) {
            volume.location->Command(Core::MString(Core::kHoldPlaceCommand), Core::MString(volume.finalPath));
        }
        ~HeldPlace() {
            Core::GuardedNoThrow(30471635, [&] {
                volume.location->Command(Core::MString(Core::kReleasePlaceCommand), Core::MString(volume.finalPath));
            });
        }
    } held(volume);
    // Another run put its archive there since this one began: it stays.
    if (IdentityOf(volume.location, volume.finalPath) != volume.earlier) return Outcome::Lost;
    const std::optional<Identity> own = IdentityOf(volume.location, volume.writePath);
    bool done = false;
    Core::GuardedNoThrow(30471628, [&] {
        done = volume.location->Command(Core::MString(Core::kPutInPlaceCommand),
                                        Core::PathWithReplacement(volume.finalPath, volume.writePath)) == Core::MString("1");
    });
    if (!done) return Outcome::Failed;
    // Another run's rename at the same moment may have come right after.
    return IdentityOf(volume.location, volume.finalPath) == own ? Outcome::Done : Outcome::Lost;
}

void ArchiveReplacement::RemoveIfThere(const FileSystemRef& location, const Core::MPathString& path) {
    Core::GuardedNoThrow(30471629, [&] { location->Delete(path); });
}

void ArchiveReplacement::Discard() {
    for (const Volume& volume : volumes_)
        Core::GuardedNoThrow(30471630, [&] {
            volume.location->Command(Core::MString(Core::kDiscardReplacementCommand),
                                     Core::PathWithReplacement(volume.finalPath, volume.writePath));
        });
    volumes_.clear();
}
