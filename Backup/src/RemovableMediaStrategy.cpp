/*
 * Runs a backup onto media that a device can eject, load, prepare and finalize. Each device call
 * goes through Device(), which logs a hint when the file system has no such interface. Preparing
 * and finalizing start the work on the device, then WaitForCompletion polls its status record and
 * passes progress to the observers, who can cancel.
 */
#include "RemovableMediaStrategy.h"

#include "EngineLog.h"

#include "Object/Exception.h"

#include <string>

namespace {

// The field (0-based) of a ";"-separated status record; "" past its end.
Core::MString Field(const Core::MString& record, size_t index) {
    // For "40;Writing", index 1 gives "Writing" and index 2 gives "".
    std::string_view rest = record.view();
    for (size_t i = 0; i < index; ++i) {
        const size_t semicolon = rest.find(';');
        if (semicolon == std::string_view::npos) return Core::MString("");
        rest.remove_prefix(semicolon + 1);
    }
    return Core::MString(rest.substr(0, rest.find(';')));
}

}  // namespace

RemovableMediaStrategy::RemovableMediaStrategy(FileSystemRef fileSystem, const Core::MString&)
    : MediaStrategy(fileSystem), removable_(fileSystem) {}

Core::IRemovableFileSystem& RemovableMediaStrategy::Device() {
    try {
        // The dereference throws when the interface is absent; the failure is logged and passed on
        // unchanged.
        return *removable_;
    } catch (...) {
        Logger::GetInstance().Log("The setting config/cdw/removablefs is on, but the target's file system offers no removable media");
        throw;
    }
}

bool RemovableMediaStrategy::RequestNewMedia(const Core::MString& location, const Core::MString& title) {
    Device().EjectMedia();
    const bool cancelled = AskForNewMedia(location, title);
    // Loaded again even after a cancel, so the drive is not left ejected.
    Device().LoadMedia();
    return !cancelled;
}

bool RemovableMediaStrategy::MediaReady() { return Device().MediaReady(); }

bool RemovableMediaStrategy::PrepareMedia(bool format, bool erase) {
    LengthyOperation paused(*this);
    // Format outranks erase when both are set. A refused start returns false without waiting.
    return Device().PrepareMedia(format ? 2 : erase ? 1 : 0) && WaitForCompletion();
}

bool RemovableMediaStrategy::FinalizeMedia() {
    LengthyOperation paused(*this);
    return Device().FinalizeMedia(1) && WaitForCompletion();
}

int64_t RemovableMediaStrategy::FreeSpace() { return Device().FreeSpace(); }
int64_t RemovableMediaStrategy::MaxFileSize() { return Device().MaxFileSize(); }
void RemovableMediaStrategy::Shutdown() { fileSystem_->Command("terminate", ""); }

bool RemovableMediaStrategy::WaitForCompletion() {
    for (;;) {
        Sleep(1000);
        const Core::MString status = Device().GetStatus();
        // An empty status ends the wait as a failure.
        if (status.Length() == 0) return false;
        const Core::MString percentage = Field(status, 0), task = Field(status, 1);
        // Tested before the percentage, so a record with an error at 100 still raises. A missing
        // field reads as 0, no error.
        if (Field(status, 9).ToIntDef(0) != 0)
            Core::Raise(99824375, "An error occurred when " + std::string(task.view()));
        if (NotifyObservers(MediaObserver::kStatus, percentage, task) != 0) {
            // The device is told to terminate before the exception leaves, as the work would
            // otherwise go on without a watcher.
            Shutdown();
            Core::Raise(74806135, "Operation Cancelled");
        }
        if (percentage.ToIntDef(0) >= 100) return true;
    }
}
