// A target whose file system offers Core::IRemovableFileSystem: the device
// prepares, finalises and reports its media itself.
#pragma once

#include "MediaStrategy.h"

#include "IO/IRemovableFileSystem.h"

class RemovableMediaStrategy : public MediaStrategy {
public:
    // The job path plays no part. A file system that is no removable one
    // fails at the first use of the interface with the reference error, and
    // the log names the setting that chose this strategy.
    RemovableMediaStrategy(FileSystemRef fileSystem, const Core::MString& jobPath);

    // Ejects, asks "Please insert a new media in <location>", loads; false
    // when the user cancelled. No space check.
    bool RequestNewMedia(const Core::MString& location, const Core::MString& title) override;
    bool MediaReady() override;
    // Prepares with mode 2 (format), 1 (erase) or 0, then waits for it.
    bool PrepareMedia(bool format, bool erase) override;
    // Finalises (1), then waits for it.
    bool FinalizeMedia() override;
    int64_t FreeSpace() override;
    int64_t MaxFileSize() override;
    // Sends the device the command "terminate".
    void Shutdown() override;
    // The medium is changed at every next volume.
    bool TakesNewMedia(const Core::MString&) override { return true; }

protected:
    // Polls the device's status once a second until it reports 100 percent.
    // An empty status answers false. A non-zero error code raises "99824375,An
    // error occurred when <task>"; a stop asked by an observer shuts the
    // device down and raises "74806135,Operation Cancelled".
    virtual bool WaitForCompletion();

private:
    Core::IRemovableFileSystem& Device();

    Core::MReference<Core::IRemovableFileSystem> removable_;
};
