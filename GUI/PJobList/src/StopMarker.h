// Whether the uninstaller has left its stop marker "stop.action" in the
// program folder, asked at every tick of the jobs page's 100 ms timer.
//
// The folder is watched, so the disk is looked at only on the first call,
// after the folder changed and while the marker lies there: an idle editor
// makes no system call for it. Where the folder cannot be watched (or the
// watch is lost with the folder), every call looks. Main thread only.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>

#include <string>

namespace JobList {

class StopMarker : public QObject {
public:
    // Watches programFolder, which ends with its separator.
    StopMarker(const std::string& programFolder, QObject* parent);

    bool Present();

private:
    void FolderChanged();

    QString folder_;
    std::string marker_;
    QFileSystemWatcher* watcher_;
    bool look_ = true;  // the folder may hold the marker now
};

}  // namespace JobList
