// The service layer: what a back end that keeps and runs the scheduler
// service offers. The control library's exports build start, stop and their
// waits on these steps, the same way for every back end.
#pragma once

#include <memory>
#include <string>

class ServiceBackend {
public:
    virtual ~ServiceBackend() = default;

    // Whether the service is installed now.
    virtual bool Installed() = 0;
    // Installs the service for the program: 0, or the errno of the failure.
    virtual int Install(const std::string& program) = 0;
    // Removes what Install made: 0, or the errno of the failure.
    virtual int Uninstall() = 0;
    // Asks for the installed service to be started, without waiting for it
    // to run: 0, or the errno of the failure.
    virtual int Launch(const std::string& program) = 0;
    // Asks the running service to stop, without waiting: 0, or the errno.
    virtual int RequestStop() = 0;
    // The state of the installed service as a status code
    // (ServiceIdentity::Status).
    virtual int State() = 0;
};

// The back end for systemd: a unit file and systemctl.
std::unique_ptr<ServiceBackend> MakeSystemdBackend();
// The back end for machines without a service manager: a record in the
// machine registry, a detached process, its pid file and SIGTERM.
std::unique_ptr<ServiceBackend> MakePlainBackend();

// Whether the systemd back end serves this machine: as $CAIRNSTOW_SERVICE_BACKEND
// says ("systemd" or "plain"), else when systemd runs (/run/systemd/system).
bool SystemdServesThisMachine();
