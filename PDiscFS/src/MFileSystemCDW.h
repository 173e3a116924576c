// The file system of the URL scheme "cdw": backups onto CD, DVD and image
// drives through the disc-writing service.
//
// It is no browsable file system: listing yields nothing, sizes and times are
// not answered, nothing can be deleted; a burnt file can be asked for by name
// (Exists) and read back (OpenStream with a reading mode). The engine opens it on a drive
// ("img0:", "sr0:"), opens one stream for the archive, which is staged as
// "<name>.cwt" in the disc temp folder, and drives the rest with Command
// (DiscCommands.cpp) and GetValue. The first write on the stream may start
// the background job that copies the medium's tree and erases the medium
// (MBackgroundCopyErase.h); "end_session" renames the staged file to its
// ".cwa" name on the same file system and hands this session's own files to
// the service, which burns them.
//
// Every instance shares the process-wide state of DiscShared.h; one instance
// serves one thread (the engine's) at a time.
#pragma once

#include "DiscReader.h"
#include "IO/IFileSystem.h"

#include <cstdint>
#include <string>

class MFileSystemCDW : public Core::IFileSystem {
public:
    MFileSystemCDW();
    ~MFileSystemCDW() override;

    // "free_space", "media_type", "file_name" (the drive, "/" and the
    // archive's name: "img0:/backup.cwa"); any other key the empty text.
    Core::MString GetValue(const Core::MString& key) override;
    // Sends "open" for the drive; its answer as a number (0 when none), -1
    // for an empty path.
    int Open(const Core::MPathString& path, const Core::MString& mode) override;
    // Deletes the staged file, if any.
    void Close() override;
    bool First() override;
    bool Next() override;
    Core::MString GetName() override;
    Core::MPathString GetPath() override;
    bool Exists(const Core::MPathString& path) override;
    int64_t GetSize() override;
    void GetTimes(Core::MFileTime& creation, Core::MFileTime& lastAccess, Core::MFileTime& lastWrite) override;
    Core::MString GetAttrib() override;
    // A mode that reads: the file on the medium, read straight from the
    // drive's device or image (raises when the medium holds no such file).
    // Any other: a stream that stages the file in the disc temp folder.
    Core::MReference<Core::IByteStream> OpenStream(const Core::MPathString& path, const Core::MString& mode) override;
    // Always raises "Not implemented".
    int Delete(const Core::MPathString& path) override;
    // The disc commands (DiscCommands.cpp).
    Core::MString Command(const Core::MString& command, const Core::MString& parameters) override;

    // Whether the medium in the drive holds the file at path: a name in its
    // root ("backup.cwa"), or the drive and the name ("img0:/backup.cwa",
    // "cdw://img0:/backup.cwa"). Read from the drive's device or image, not
    // through the service.
    bool ExistsAbsolute(const Core::MPathString& path);

private:
    void getMediaType();
    // The file at path (as ExistsAbsolute takes it) on the medium, and the
    // device it is read from.
    bool FindOnMedium(const std::string& path, DiscMedia::DiscFile& file, std::string& device) const;
    std::string StagingName() const;
    // The drive as the service names it: the text up to its first ":".
    std::string DriveName() const;
    void EndSession();
    void Erase(const std::string& parameters);
    void EjectOrLoad(bool eject);
    std::string Status();
    // Between media: after a completed burn deletes the local archive and the
    // copies of the medium's tree; otherwise keeps both on disk and takes the
    // copies out of the next session.
    void ForgetBurntFiles();

    // Counts the instance in Shared().fileSystems. Programs end without
    // unloading their plug-ins, so a service started for a job would outlive
    // it: the service ends with the last file system, unless the background
    // job still uses it (which then ends it itself).
    struct Counted {
        Counted();
        ~Counted();
    } counted_;
    std::string drive_;
    std::string targetFile_;
    std::string mediaType_;
    std::string statusText_;
    uint32_t startTick_ = 0;
    int64_t stagedSize_ = 0;
    int32_t lastProgress_ = 0;
    bool stopAfterErase_ = false;
    bool burnCompleted_ = false;  // the last burn of this instance reached 100
    bool sessionHandedOver_ = false;  // the service was told to burn the staged session
};

// When copies of an erased medium were kept and not burnt back (the job
// ended without a completed burn), names their folder in the disc log and in
// "errors.log", and takes them out of any later session. They stay on disk.
void ReportKeptCopies();
