#include "TrayDoor.h"

#include <ace/Log_Msg.h>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string TrayDoorDevice(const std::string& drive) {
    if (drive.empty()) return "/dev/cdrom";
    const std::string name = drive.substr(0, drive.find(':'));
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return {};
    return "/dev/" + name;
}

void MoveTrayDoor(bool open, const std::string& drive) {
    ACE_DEBUG((LM_DEBUG, ACE_TEXT("Command <openclosedrive>\n")));
    const std::string device = TrayDoorDevice(drive);
    // Only a block device is opened (opening some character devices acts on
    // its own), and only one that answers as an optical drive is moved.
    struct stat status {};
    if (device.empty() || ::stat(device.c_str(), &status) != 0 || !S_ISBLK(status.st_mode)) return;
    const int fd = ::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    if (::fstat(fd, &status) == 0 && S_ISBLK(status.st_mode) && ::ioctl(fd, CDROM_GET_CAPABILITY, 0) >= 0)
        ::ioctl(fd, open ? CDROMEJECT : CDROMCLOSETRAY, 0);
    ::close(fd);
}
