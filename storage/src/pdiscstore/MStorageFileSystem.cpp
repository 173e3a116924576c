/*
 * Offers the storage handler through an ACE_CString interface, converting text on the way in and
 * out and leaving the work to one StorageHandler. Building the object builds the handler and so
 * scans the drivers. To reach a file, a drive is opened first, then OpenStream gives the open
 * device to a new stream.
 */
#include "MStorageFileSystem.h"

#include "Platform/System.h"
#include "PreferredDriverOption.h"
#include "StorageHandler.h"

namespace {

// Exports are looked up with a leading "_", command values are lower-cased, and entry and exit
// lines stay out of the log.
constexpr HandlerFlavour kFlavour{"_", true, false};

// Both conversions copy by length, so a zero byte inside the text does not cut it short.
ACE_CString Ace(const std::string& text) { return ACE_CString(text.c_str(), text.size()); }
std::string Std(const ACE_CString& text) { return std::string(text.c_str(), text.length()); }

}  // namespace

// An option that cannot be read becomes an empty driver name, which the handler accepts.
MStorageFileSystem::MStorageFileSystem()
    : handler_(std::make_unique<StorageHandler>(Core::Platform::ExecutableFolder(), PreferredDriverOption().value_or(""), kFlavour)) {}

// Defined here because unique_ptr needs the complete StorageHandler to delete it.
MStorageFileSystem::~MStorageFileSystem() = default;

int MStorageFileSystem::LoadMedia() { return handler_->LoadMedia(); }
int MStorageFileSystem::EjectMedia() { return handler_->EjectMedia(); }
bool MStorageFileSystem::MediaReady() { return handler_->MediaReady(); }
bool MStorageFileSystem::Erase(bool quick) { return handler_->Erase(quick); }
void MStorageFileSystem::Format(int mode) { handler_->Format(mode); }
int MStorageFileSystem::Progress() { return handler_->Progress(); }
void MStorageFileSystem::WaitForCompletion() { handler_->WaitForCompletion(); }
int MStorageFileSystem::SupportedMediaTypes() { return handler_->SupportedMediaTypes(); }
ACE_CString MStorageFileSystem::MediaType() { return Ace(handler_->MediaType()); }
int MStorageFileSystem::SupportedWritingSpeeds() { return handler_->SupportedWritingSpeeds(); }
bool MStorageFileSystem::SetWriteSpeed(int speedBit) { return handler_->SetWriteSpeed(speedBit); }
ACE_CString MStorageFileSystem::MediaID() { return Ace(handler_->MediaID()); }
void MStorageFileSystem::MediaID(ACE_CString label) { handler_->MediaID(Std(label)); }
ACE_CString MStorageFileSystem::Command(ACE_CString name, ACE_CString value) { return Ace(handler_->Command(Std(name), Std(value))); }
ACE_CString MStorageFileSystem::GetValue(ACE_CString name) { return Ace(handler_->GetValue(Std(name))); }
bool MStorageFileSystem::EndSession() { return handler_->EndSession(); }
int64_t MStorageFileSystem::FreeSpace() { return handler_->FreeSpace(); }

// This lets go of the device opened before, so delete the streams on it first; their destructors
// call that device.
int MStorageFileSystem::Open(ACE_CString drive, ACE_CString filter) { return handler_->Open(Std(drive), Std(filter)); }
void MStorageFileSystem::Close() { handler_->Close(); }
bool MStorageFileSystem::First() { return handler_->First(); }
bool MStorageFileSystem::Next() { return handler_->Next(); }
ACE_CString MStorageFileSystem::GetPath() { return Ace(handler_->GetPath()); }
ACE_CString MStorageFileSystem::GetName() { return Ace(handler_->GetName()); }
int64_t MStorageFileSystem::GetSize() { return handler_->GetSize(); }
void MStorageFileSystem::GetTimes(Core::FILETIME& creation, Core::FILETIME& lastAccess, Core::FILETIME& lastWrite) {
    handler_->GetTimes(creation, lastAccess, lastWrite);
}
ACE_CString MStorageFileSystem::GetAttrib() { return Ace(handler_->GetAttrib()); }
bool MStorageFileSystem::Exists(ACE_CString name) { return handler_->Exists(Std(name)); }
int MStorageFileSystem::Delete(ACE_CString name) { return handler_->Delete(Std(name)); }

// The caller owns the stream. Only the last part of the name reaches the device: "a/b/c.txt" opens
// "c.txt". Null means no device is open; when the device refuses the file, a stream still comes
// back, with the refusal in its is_open_.
MStorageFile* MStorageFileSystem::OpenStream(ACE_CString name, ACE_CString mode) {
    if (handler_->Device() == nullptr) return nullptr;
    return new MStorageFile(Ace(StorageHandler::StreamName(Std(name))), mode, handler_->Device());
}
