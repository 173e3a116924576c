// The pid file "cwdiscd.pid" in the command folder: while the service watches
// the folder's command file it keeps its own process id there, so that the
// disc file system can tell the service of its own command folder from a
// service of the user that serves another one.
#pragma once

#include <string>

class ServicePidFile {
public:
    // The pid file of the command folder.
    static std::string PathIn(const std::string& commandFolder);

    // Writes this process's id to the folder's pid file, replacing a stale
    // one: 0, or the errno of the failure.
    int Write(const std::string& commandFolder);
    // Removes the file, unless another service has written its own id there
    // since (the file then is that one's).
    void Remove() const;

private:
    std::string path_;
    std::string written_;
};
