#include "StopMarker.h"

#include <unistd.h>

namespace JobList {

StopMarker::StopMarker(const std::string& programFolder, QObject* parent)
    : QObject(parent),
      folder_(QString::fromStdString(programFolder)),
      marker_(programFolder + "stop.action"),
      watcher_(new QFileSystemWatcher(this)) {
    watcher_->addPath(folder_);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { FolderChanged(); });
}

void StopMarker::FolderChanged() {
    look_ = true;
    // A folder that went away is no longer watched; one made again in its
    // place is watched afresh.
    if (watcher_->directories().isEmpty()) watcher_->addPath(folder_);
}

bool StopMarker::Present() {
    if (!look_ && !watcher_->directories().isEmpty()) return false;
    const bool present = ::access(marker_.c_str(), F_OK) == 0;
    // Before the watch reports a change the folder is looked at once more,
    // and a marker that is there is looked for until it goes.
    look_ = present;
    return present;
}

}  // namespace JobList
