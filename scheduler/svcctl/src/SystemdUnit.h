// The texts the systemd back end writes and reads.
#pragma once

#include <string>
#include <string_view>

namespace SystemdUnit {

// The unit file for the service program: its description, the program as
// ExecStart (quoted when it holds a blank, "%" and "\" escaped), SIGTERM as
// the stop, and jobs the service started left running when it stops.
std::string UnitText(const std::string& program);

// The status code (ServiceIdentity::Status) of "systemctl show
// --property=ActiveState" output such as "ActiveState=active".
int StatusOfShow(std::string_view shown);

}  // namespace SystemdUnit
