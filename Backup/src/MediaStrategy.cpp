/*
 * Asks for backup media and checks the room on it, talking to the user through a fixed set of
 * observer slots. Questions and the marks around lengthy work all pass through NotifyObservers,
 * and a non-zero answer to a question means cancel. The space figures are values the file system
 * gives by name, read afresh on each call.
 */
#include "MediaStrategy.h"

#include "Object/Exception.h"
#include "Platform/MountTable.h"

#include <chrono>
#include <thread>
#include <utility>

MediaStrategy::MediaStrategy(FileSystemRef fileSystem) : fileSystem_(std::move(fileSystem)) {}

// Takes the first free slot; false means all are taken and the observer was not added. Only the
// pointer is kept, so the observer must outlive its use here.
bool MediaStrategy::AddObserver(MediaObserver* observer) {
    for (MediaObserver*& place : observers_) {
        if (place == nullptr) {
            place = observer;
            return true;
        }
    }
    return false;
}

int MediaStrategy::NotifyObservers(int kind, const Core::MString& first, const Core::MString& second) {
    for (MediaObserver* observer : observers_) {
        // Slots fill from the front, so the first empty one ends the list.
        if (observer == nullptr) break;
        // The first non-zero answer wins, and observers in later slots do not hear the notice.
        if (const int answer = observer->Notify(kind, first, second); answer != 0) return answer;
    }
    return 0;
}

MediaStrategy::LengthyOperation::LengthyOperation(MediaStrategy& strategy) : strategy_(strategy) {
    strategy_.NotifyObservers(MediaObserver::kLengthyOpStart, "", "");
}

MediaStrategy::LengthyOperation::~LengthyOperation() {
    // An exception leaving a destructor would end the program, so a failing observer is contained
    // here.
    Core::GuardedNoThrow(64219308, [&] { strategy_.NotifyObservers(MediaObserver::kLengthyOpEnd, "", ""); });
}

bool MediaStrategy::AskCancelled(const Core::MString& title, const Core::MString& request) {
    // Destroyed only after the answer is in, so observers get start, request and end in that
    // order.
    LengthyOperation paused(*this);
    return NotifyObservers(MediaObserver::kRequest, title, request) != 0;
}

bool MediaStrategy::AskForNewMedia(const Core::MString& location, const Core::MString& title) {
    return AskCancelled(title, Core::MString("Please insert a new media in ") + location);
}

bool MediaStrategy::RequestNewMedia(const Core::MString& location, const Core::MString& title) {
    bool ok = true;
    if (OnRemovableDrive(location)) ok = !AskForNewMedia(location, title);
    // Space is measured again after each answer: going on without freeing enough brings the same
    // question back.
    while (ok && FreeSpace() < kLeastRoom)
        ok = !AskCancelled(title, Core::MString("Out of space. Free some space on ") + location + " to continue");
    return ok;
}

bool MediaStrategy::MediaReady() { return true; }
bool MediaStrategy::PrepareMedia(bool, bool) { return true; }
bool MediaStrategy::FinalizeMedia() { return true; }
int64_t MediaStrategy::FreeSpace() { return NumberValue("free_space"); }
int64_t MediaStrategy::MaxFileSize() { return NumberValue("max_file_size"); }
void MediaStrategy::Shutdown() {}
bool MediaStrategy::TakesNewMedia(const Core::MString& location) { return OnRemovableDrive(location); }

int64_t MediaStrategy::NumberValue(const char* key) { return fileSystem_->GetValue(key).ToIntDef(-1); }

bool MediaStrategy::OnRemovableDrive(const Core::MString& location) {
    using namespace Core::Platform;
    return KindOf(MountOf(location.view(), ReadMountTable())) == DriveKind::Removable;
}

void MediaStrategy::Sleep(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
