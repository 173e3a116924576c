// The device calls behind a handler stream, shared by both builds' stream
// classes. Each logs a failure passing through as an "X" line of the stream
// unit and raises it again.
#pragma once

#include "StorageDevice.h"

#include <cstdint>
#include <string>

namespace StreamCalls {

// Mode "r": the device's OpenFile(name); any other: CreateFileA(name, -1).
bool Open(StorageDevice* device, const std::string& name, const std::string& mode);
// Through StorageFileRead / StorageFileWrite with the low 32 bits of count;
// the count moved, 0 when the device answers false.
int64_t Read(StorageDevice* device, char* buffer, int64_t count);
int64_t Write(StorageDevice* device, const char* buffer, int64_t count);
void Close(StorageDevice* device);

}  // namespace StreamCalls
