/*
 * Serves the engine's file system calls from three sources: commands to the disc service, direct
 * reads of the medium, and a local staging file that takes the archive. Open comes first, as it
 * sets the drive that later lookups fall back on and, on success, the media type. OpenStream for
 * writing then fixes the target name, from which the staging name, Close and "file_name" are
 * derived, and decides whether the first write has the medium copied before it is erased. What the
 * background job needs is put into Shared(), since the job has no access to the instance.
 */
#include "MFileSystemCDW.h"

#include "DiscDrives.h"
#include "DiscFileStream.h"
#include "DiscProgress.h"
#include "DiscReader.h"
#include "DiscServiceClient.h"
#include "DiscShared.h"
#include "HookFirstWrite_ByteStream.h"
#include "IO/IFileSystemHandler.h"
#include "IO/OpenMode.h"
#include "Object/Exception.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace {

// Function codes of the operations.
constexpr int kConstructorCode = 14081741;
constexpr int kDestructorCode = 47617269;
constexpr int kOpenStreamCode = 54961441;
constexpr int kOpenCode = 78454185;
constexpr int kCloseCode = 12537339;
constexpr int kFirstCode = 35716201;
constexpr int kNextCode = 39037917;
constexpr int kGetPathCode = 35604099;
constexpr int kGetNameCode = 25956729;
constexpr int kGetSizeCode = 65231655;
constexpr int kGetTimesCode = 76627726;
constexpr int kGetAttribCode = 51843462;
constexpr int kExistsAbsoluteCode = 28839941;
constexpr int kExistsCode = 86631000;
constexpr int kDeleteCode = 89128817;
constexpr int kNotImplementedCode = 18136959;
constexpr int kAlreadyOnMediumCode = 86150322;

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, since it would match at each position.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
    return text;
}

// The disc temp folder as the library starts with it: the command folder's
// "CD" folder.
void InitialTempFolder() {
    static std::once_flag once;
    // Done once per process, so that a later file system does not put a folder chosen since then
    // back to the default.
    std::call_once(once, [] { Shared().discTempFolder.Set(TempFolder() + "/CD/"); });
}

// The device or image file behind a drive.
std::string DevicePathOf(const std::string& drive) {
    return DiscMedia::DrivePath(drive, DiscMedia::ParseImageDrives(Setting(DiscMedia::kImageDrivesSetting)));
}

// A path of a file on the medium in any of the forms the engine gives
// ("cdw://img0:/backup.cwa", "img0:/backup.cwa", "/backup.cwa",
// "backup.cwa"): the drive it names (empty when it names none) and the
// file's path inside the session.
struct DiscPath {
    std::string drive;
    std::string name;
};
DiscPath SplitDiscPath(std::string path) {
    if (path.starts_with("cdw://")) path.erase(0, 6);
    DiscPath split;
    const size_t colon = path.find(':');
    if (colon != std::string::npos && path.find('/') > colon) {
        split.drive = path.substr(0, colon + 1);
        path.erase(0, colon + 1);
    }
    const size_t start = path.find_first_not_of('/');
    split.name = start == std::string::npos ? std::string() : path.substr(start);
    return split;
}

}  // namespace

MFileSystemCDW::MFileSystemCDW() {
    Core::Guarded(kConstructorCode, [&] {
        InitialTempFolder();
        std::string folder = PathSetting("cdw/temp_dir");
        if (!folder.empty()) {
            // Users of the folder append file names directly, so it has to end in "/".
            if (folder.back() != '/') folder += '/';
            Shared().discTempFolder.Set(folder);
        }
        // Read again for each new file system, but kept process-wide: a background job takes the
        // value that is current when its steps begin.
        Shared().quickErase = DiscProgress::IsQuickEraseSetting(Setting("cdw/quickerase"));
        WriteDiscLog("Constructor. temp dir:\t" + Shared().discTempFolder.Get());
        stopAfterErase_ = false;
    });
}

// Close runs here, while the members still exist. counted_ is destroyed after this body, so the
// service is not ended before the staged file is removed. Errors stay inside, as a destructor must
// not throw.
MFileSystemCDW::~MFileSystemCDW() {
    Core::GuardedNoThrow(kDestructorCode, [&] {
        Close();
        WriteDiscLog("Destructor.");
    });
}

MFileSystemCDW::Counted::Counted() { ++Shared().fileSystems; }

// Lowering and testing the count is one atomic operation, so when two instances go at once a
// single one sees 0. While a background job runs, nothing is done here and the end of
// MBackgroundCopyErase::Run takes over.
MFileSystemCDW::Counted::~Counted() {
    if (--Shared().fileSystems == 0 && Shared().backgroundRunning == 0)
        Core::GuardedNoThrow(kDestructorCode, [] {
            ReportKeptCopies();
            DiscService::EndService();
        });
}

// Derived from targetFile_ at each call instead of being stored: "/tmp/CD/backup.cwa" gives
// "/tmp/CD/backup.cwt". A target without ".cwa" is staged under its own name.
std::string MFileSystemCDW::StagingName() const { return ReplaceAll(targetFile_, ".cwa", ".cwt"); }

std::string MFileSystemCDW::DriveName() const { return DiscMedia::DriveKey(drive_); }

int MFileSystemCDW::Open(const Core::MPathString& path, const Core::MString& mode) {
    return Core::Guarded(kOpenCode, [&] {
        WriteDiscLog("Open:\t" + std::string(path.view()) + "(" + std::string(mode.view()) + ")");
        // Stored before the test, so an empty path also makes the instance forget its former
        // drive.
        drive_ = std::string(path.view());
        if (drive_.empty()) return -1;
        const std::string answer = DiscService::CdAction("open", "drive=" + DriveName());
        char* end = nullptr;
        const long number = std::strtol(answer.c_str(), &end, 10);
        // strtol leaves end at the start when the answer has no leading number; that counts as 0,
        // success. "5 busy" gives 5.
        const int result = end == answer.c_str() ? 0 : static_cast<int>(number);
        // The media type is asked for only after a successful open; otherwise mediaType_ keeps its
        // former value.
        if (result == 0) getMediaType();
        return result;
    });
}

void MFileSystemCDW::Close() {
    Core::Guarded(kCloseCode, [&] {
        // Touches the ".cwt" name only, so an archive already renamed to ".cwa" stays. The result
        // is ignored because the staged file may be gone by then, which also makes a second Close
        // harmless.
        if (!targetFile_.empty()) ::unlink(StagingName().c_str());
    });
}

bool MFileSystemCDW::First() { return Core::Guarded(kFirstCode, [] { return false; }); }
bool MFileSystemCDW::Next() { return Core::Guarded(kNextCode, [] { return false; }); }
Core::MString MFileSystemCDW::GetName() { return Core::Guarded(kGetNameCode, [] { return Core::MString(""); }); }
Core::MPathString MFileSystemCDW::GetPath() {
    return Core::Guarded(kGetPathCode, [&] { return Core::MPathString(drive_.c_str()); });
}
int64_t MFileSystemCDW::GetSize() { return Core::Guarded(kGetSizeCode, [] { return int64_t{-1}; }); }
// The caller's three times are left as they were passed in.
void MFileSystemCDW::GetTimes(Core::MFileTime&, Core::MFileTime&, Core::MFileTime&) {
    Core::Guarded(kGetTimesCode, [] {});
}
Core::MString MFileSystemCDW::GetAttrib() {
    // "d" as long as no drive is set, the empty text afterwards.
    return Core::Guarded(kGetAttribCode, [&] { return Core::MString(drive_.empty() ? "d" : ""); });
}
bool MFileSystemCDW::FindOnMedium(const std::string& path, DiscMedia::DiscFile& file, std::string& device) const {
    const DiscPath split = SplitDiscPath(path);
    // A drive named in the path wins over the opened one, so a file on another drive can be looked
    // up without opening that drive first.
    device = DevicePathOf(split.drive.empty() ? DriveName() : split.drive);
    std::string error;
    if (device.empty() || split.name.empty()) return false;
    if (DiscMedia::FindFile(device, 0, split.name, file, error)) return true;
    // A failed read and a missing file both answer false; the log line is what tells them apart.
    if (!error.empty()) WriteDiscLog(error);
    return false;
}

bool MFileSystemCDW::ExistsAbsolute(const Core::MPathString& path) {
    return Core::Guarded(kExistsAbsoluteCode, [&] {
        DiscMedia::DiscFile file;
        std::string device;
        return FindOnMedium(std::string(path.view()), file, device);
    });
}
bool MFileSystemCDW::Exists(const Core::MPathString& path) {
    return Core::Guarded(kExistsCode, [&] { return ExistsAbsolute(path); });
}

int MFileSystemCDW::Delete(const Core::MPathString&) {
    // The return type is spelled out because the body only raises and has no return to deduce int
    // from.
    return Core::Guarded(kDeleteCode, [&]() -> int { Core::RaiseWithSystemText(kNotImplementedCode, "Not implemented", ENOSYS); });
}

// Refreshes two places: the instance's text, used for messages and the copy decision, and the
// shared isDvd, from which the background job chooses its steps.
void MFileSystemCDW::getMediaType() {
    mediaType_ = DiscProgress::NormalisedMediaType(DiscService::CdAction("mediatype", ""));
    Shared().isDvd = DiscProgress::IsDvdType(mediaType_);
}

Core::MString MFileSystemCDW::GetValue(const Core::MString& keyText) {
    const std::string key(keyText.view());
    WriteDiscLog("GetValue:\t" + key);
    if (key == "free_space") {
        // Stands outside the try: a failing "mediatype" reaches the caller, whereas a failing
        // "freespace" is replaced by a figure.
        getMediaType();
        bool answered = false;
        int64_t figure = DiscProgress::kCdCapacity;
        try {
            const std::string answer = DiscService::CdAction("freespace", "");
            char* end = nullptr;
            // Read as a floating-point number, so a fraction or an exponent is accepted; the cast
            // then cuts the fraction, "1000.9" becoming 1000. Text without a number leaves
            // answered false and the CD capacity in place.
            const double number = std::strtod(answer.c_str(), &end);
            answered = end != answer.c_str();
            if (answered) figure = static_cast<int64_t>(number);
        } catch (const Core::Exception&) {
            // The figure falls back to a CD's capacity.
        }
        figure = DiscProgress::FreeSpaceFigure(answered, figure, mediaType_, Shared().he == 1, Shared().lastFreeSpace);
        // Kept for the next request, which passes it back to FreeSpaceFigure as the previous
        // figure.
        Shared().lastFreeSpace = figure;
        WriteDiscLog("\t--\t media_type:" + mediaType_ + "\t free_space:" + std::to_string(figure));
        return Core::MString(std::to_string(figure).c_str());
    }
    if (key == "media_type") {
        getMediaType();
        return Core::MString(mediaType_.c_str());
    }
    // Before a stream has been staged the file name is empty and the text ends in "/".
    if (key == "file_name") return Core::MString((DriveName() + "/" + FileNameOf(targetFile_)).c_str());
    return Core::MString("");
}

Core::MReference<Core::IByteStream> MFileSystemCDW::OpenStream(const Core::MPathString& pathText, const Core::MString& modeText) {
    return Core::Guarded(kOpenStreamCode, [&] {
        const std::string path(pathText.view());
        const std::string mode(modeText.view());
        WriteDiscLog("OpenStream:\t" + path + "(" + mode + ")");
        WriteDiscLog("\t--\t he:" + std::to_string(Shared().he.load()) + "\t target_file:" + path);
        // Reading returns from this branch, before the target name and the shared state are
        // touched, so it does not disturb an archive being staged.
        if (Core::OpenMode(modeText).read) {
            DiscMedia::DiscFile file;
            std::string device;
            if (!FindOnMedium(path, file, device)) Core::RaiseWithSystemText(kOpenStreamCode, "Unable to open file (r): '" + path + "'", ENOENT);
            return Core::MReference<Core::IByteStream>(new DiscFileStream(device, file));
        }
        // Only reported: the session is burnt anyway, and the medium's own
        // file of that name fails the burn before anything is written.
        if (Shared().he == 0 && ExistsAbsolute(Core::MPathString(FileNameOf(path).c_str())))
            Core::LogError(kAlreadyOnMediumCode, "The file: " + path + " already exists on this " + mediaType_, EEXIST);
        const std::string folder = Shared().discTempFolder.Get();
        if (!MakeFolders(folder, 0700)) Core::RaiseWithSystemText(kOpenStreamCode, "Unable to create " + folder, errno);
        // Has to be set before the stream is handed out, since its first write may start the job
        // that reads this drive.
        Shared().backgroundDrive.Set(DriveName());
        targetFile_ = folder + FileNameOf(path);
        // A new archive is about to be staged, so an earlier completed burn no longer counts.
        burnCompleted_ = false;
        Core::MReference<Core::IFileSystem> local = Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString("file://"));
        Core::MReference<Core::IByteStream> staged = local->OpenStream(Core::MPathString(StagingName().c_str()), modeText);
        // Reset for each staged stream, so that the decision made for an earlier one does not
        // carry over.
        Shared().copyBeforeWrite = false;
        // Once the medium was erased (he is not 0) there is nothing left to preserve. Otherwise a
        // media type containing "DVD", or the single-session setting, asks for a copy. mediaType_
        // is the value last fetched by Open or GetValue.
        if (Shared().he == 0) {
            if (mediaType_.find("DVD") != std::string::npos || Setting("cdw/force_single_session") == "1") Shared().copyBeforeWrite = true;
        }
        // The wrapper looks at copyBeforeWrite and deferredErase at its first Write, not here, so
        // the flag must be final before the engine writes.
        return Core::MReference<Core::IByteStream>(new HookFirstWrite_ByteStream(staged));
    });
}
