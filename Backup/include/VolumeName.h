// The file name of a backup's volume: the archive writer names each volume
// by it, and the check of a finished backup finds them by it again.
#pragma once

#include "IO/MPathString.h"

// Volume 1 (and below) keeps the name. Volume n changes the file-name
// component only: its text before the last ".", "-part", n in at least three
// digits, then the rest ("backup.cwa" gives "backup-part002.cwa" for 2 and
// "backup-part1000.cwa" for 1000); a name without "." gets "-partNNN"
// appended. A "." in a folder of the path plays no part.
Core::MPathString VolumeFileName(const Core::MPathString& file, int volume);
// The name of volume later of the backup whose volume volume is named
// volumeFile ("backup-part002.cwa", 2, 3 gives "backup-part003.cwa").
Core::MPathString LaterVolumeFileName(const Core::MPathString& volumeFile, int volume, int later);
