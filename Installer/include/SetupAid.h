// setupaid, the installer helper: the calls an installer package makes while
// it sets the product up or takes it off. The library needs nothing of the
// system but the registry store; no package on this platform calls it yet.
#pragma once

extern "C" {

// Deletes the installer's leftover files "GLC*.tmp" from the temporary
// folder ($TMPDIR, else the system's). 0 when that folder cannot be found,
// -1 when no file matches, otherwise 1 once the matching files were deleted
// (one that cannot be deleted is passed over).
int RemoveTempMsiFile();

// Records whether an uninstall deletes the user data: 1 for an argument of
// 0, 0 for any other, as "DeleteUserDataOnUninstall" of the product's machine
// key, which is never made here (without it nothing is written). Always 0.
int SetUninstallPreference(int handle);

// The installer's code for an installation the user cancelled: 1602.
int ReturnUserExit();
}
