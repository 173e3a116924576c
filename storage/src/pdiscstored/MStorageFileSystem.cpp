/*
 * Offers the storage handler through plain C strings, leaving the work to one StorageHandler. Text
 * answers share the buffer answer_, so a returned pointer holds only until the next call that
 * answers text on the same object. Callers that need two answers at once must copy the first.
 */
#include "pdiscstored/MStorageFileSystem.h"

#include "Platform/System.h"
#include "StorageHandler.h"

namespace {

// Exports are looked up under their bare names, command values keep their case, and each
// operation's entry and exit are logged.
constexpr HandlerFlavour kFlavour{"", false, true};

}  // namespace

// The preferred driver is read from the settings before the handler exists, since the handler
// takes it at construction. The file name is appended directly, so the folder must end in "/".
MStorageFileSystem::MStorageFileSystem()
    : handler_(std::make_unique<StorageHandler>(
          Core::Platform::ExecutableFolder(),
          PreferredDriverFromSettings(Core::Platform::ExecutableFolder() + "cairnstow.ini", Core::Platform::ExecutableFolder()),
          kFlavour)) {}

// Defined here because unique_ptr needs the complete StorageHandler to delete it.
MStorageFileSystem::~MStorageFileSystem() = default;

// Moves the text into the object so the pointer outlives the handler's temporary. After
// MediaType() and then MediaID(), the pointer from the first call must no longer be used.
const char* MStorageFileSystem::Keep(std::string text) {
    answer_ = std::move(text);
    return answer_.c_str();
}

int MStorageFileSystem::LoadMedia() { return handler_->LoadMedia(); }
int MStorageFileSystem::EjectMedia() { return handler_->EjectMedia(); }
bool MStorageFileSystem::MediaReady() { return handler_->MediaReady(); }
bool MStorageFileSystem::Erase(bool quick) { return handler_->Erase(quick); }
void MStorageFileSystem::Format(int mode) { handler_->Format(mode); }
int MStorageFileSystem::Progress() { return handler_->Progress(); }
void MStorageFileSystem::WaitForCompletion() { handler_->WaitForCompletion(); }
int MStorageFileSystem::SupportedMediaTypes() { return handler_->SupportedMediaTypes(); }
const char* MStorageFileSystem::MediaType() { return Keep(handler_->MediaType()); }
int MStorageFileSystem::SupportedWritingSpeeds() { return handler_->SupportedWritingSpeeds(); }
bool MStorageFileSystem::SetWriteSpeed(int speedBit) { return handler_->SetWriteSpeed(speedBit); }
const char* MStorageFileSystem::MediaID() { return Keep(handler_->MediaID()); }
void MStorageFileSystem::MediaID(const char* label) { handler_->MediaID(label); }
// Neither argument may be null, as both become std::string. They are copied before Keep replaces
// answer_, so an earlier answer may be passed back in.
const char* MStorageFileSystem::Command(const char* name, const char* value) { return Keep(handler_->Command(name, value)); }
const char* MStorageFileSystem::GetValue(const char* name) { return Keep(handler_->GetValue(name)); }
bool MStorageFileSystem::EndSession() { return handler_->EndSession(); }
int64_t MStorageFileSystem::FreeSpace() { return handler_->FreeSpace(); }

// Delete the streams on the previous device first: it goes away here, and their destructors still
// call it.
int MStorageFileSystem::Open(const char* drive, const char* filter) { return handler_->Open(drive, filter); }
void MStorageFileSystem::Close() { handler_->Close(); }
bool MStorageFileSystem::First() { return handler_->First(); }
bool MStorageFileSystem::Next() { return handler_->Next(); }
const char* MStorageFileSystem::GetPath() { return Keep(handler_->GetPath()); }
const char* MStorageFileSystem::GetName() { return Keep(handler_->GetName()); }
int64_t MStorageFileSystem::GetSize() { return handler_->GetSize(); }
void MStorageFileSystem::GetTimes(Core::FILETIME& creation, Core::FILETIME& lastAccess, Core::FILETIME& lastWrite) {
    handler_->GetTimes(creation, lastAccess, lastWrite);
}
const char* MStorageFileSystem::GetAttrib() { return Keep(handler_->GetAttrib()); }
bool MStorageFileSystem::Exists(const char* name) { return handler_->Exists(name); }
int MStorageFileSystem::Delete(const char* name) { return handler_->Delete(name); }

MStorageFile* MStorageFileSystem::OpenStream(const char* name, const char* mode) {
    if (handler_->Device() == nullptr) return nullptr;
    // The shortened name is a temporary that ends with this statement, so whatever the stream
    // keeps of it must be a copy.
    return new MStorageFile(StorageHandler::StreamName(name).c_str(), mode, handler_->Device());
}
