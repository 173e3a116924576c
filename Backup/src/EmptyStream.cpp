#include "EmptyStream.h"

int64_t EmptyStream::Read(char* /*buffer*/, int64_t /*count*/) { return 0; }

int64_t EmptyStream::Write(const char* /*buffer*/, int64_t /*count*/) { return 0; }

Core::MReference<Core::IByteStream> EmptyStream::Make() { return Core::MReference<Core::IByteStream>(new EmptyStream); }
