// The background job that prepares a rewritable medium while the archive is
// still being staged: it copies the medium's whole tree into a folder of this
// job (when asked), erases the medium, and restarts the service and reopens
// the drive.
//
// The job sets the shared backgroundRunning for its whole run and clears it
// on every way out. A failure ends it at once: a failed copy before the erase
// (so that nothing on the medium is lost), a failed command, or an erase that
// does not end within three times its step's weight. The failure is kept in
// the shared backgroundFailure, which the next "end_session" raises.
#pragma once

#include "Thread/MRunnable.h"

class MBackgroundCopyErase : public Core::MRunnable {
public:
    explicit MBackgroundCopyErase(bool copy);
    void Run() override;

private:
    void Steps();
    bool copy_;
};

// The "get_status_background_job" percentage of the running job, with its
// log lines.
int BackgroundJobPercent();
