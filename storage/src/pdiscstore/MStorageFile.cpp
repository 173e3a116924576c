/*
 * A stream on a borrowed device: the constructor opens the file, reads and writes pass through,
 * and the destructor closes it. The device must outlive the stream, because the destructor still
 * calls it.
 */
#include "MStorageFile.h"

#include "StreamCalls.h"

MStorageFile::MStorageFile(ACE_CString name, ACE_CString mode, StorageDevice* device)
    : name_(name), mode_(mode), device_(device), is_open_(StreamCalls::Open(device, name.c_str(), mode.c_str())) {}

MStorageFile::~MStorageFile() {
    try {
        Close();
    } catch (...) {
        // Logged already; a destructor raises nothing.
    }
}

int64_t MStorageFile::Read(char* buffer, int64_t count) { return StreamCalls::Read(device_, buffer, count); }

int64_t MStorageFile::Write(const char* buffer, int64_t count) { return StreamCalls::Write(device_, buffer, count); }

void MStorageFile::Close() { StreamCalls::Close(device_); }
