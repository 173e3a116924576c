// The editor's processor time over 60 s of idling with the files, save-to
// and restore-from pages docked in the real main window against the window
// without them.
#include "IdleCpu.h"

int main(int argc, char** argv) {
    return IdleCpu::Main(argc, argv, {"UI/PSourcePicker.so", "UI/PTargetPicker.so", "UI/PRestoreSource.so"});
}
