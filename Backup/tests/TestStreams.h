// Byte streams in memory for the copy and compare tests: a source that hands
// out at most a few bytes per Read, and a sink that takes at most a few
// bytes per Write (none, for a stream that takes nothing).
#pragma once

#include "IO/IByteStream.h"
#include "Object/MReference.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace BackupTest {

class MemorySource : public Core::IByteStream {
public:
    explicit MemorySource(std::string data, int64_t chunk = 1 << 30) : data_(std::move(data)), chunk_(chunk) {}
    int64_t Read(char* buffer, int64_t count) override {
        const int64_t n = std::min({count, chunk_, static_cast<int64_t>(data_.size() - at_)});
        std::memcpy(buffer, data_.data() + at_, static_cast<size_t>(n));
        at_ += static_cast<size_t>(n);
        ++reads;
        return n;
    }
    int64_t Write(const char*, int64_t) override { return -1; }
    void Close() override { ++closes; }

    int reads = 0;
    int closes = 0;

private:
    std::string data_;
    int64_t chunk_;
    size_t at_ = 0;
};

class MemorySink : public Core::IByteStream {
public:
    explicit MemorySink(int64_t chunk = 1 << 30) : chunk_(chunk) {}
    int64_t Read(char*, int64_t) override { return 0; }
    int64_t Write(const char* buffer, int64_t count) override {
        const int64_t n = std::min(count, chunk_);
        data.append(buffer, static_cast<size_t>(n));
        return n;
    }
    void Close() override { ++closes; }

    std::string data;
    int closes = 0;

private:
    int64_t chunk_;
};

// A new stream object and a handle that holds it.
template <class T, class... Args>
Core::MReference<Core::IByteStream> Make(T*& object, Args&&... args) {
    object = new T(std::forward<Args>(args)...);
    return Core::MReference<Core::IByteStream>(object);
}

// size bytes of a pattern that repeats rarely.
inline std::string Pattern(size_t size) {
    std::string data(size, '\0');
    uint32_t state = 12345;
    for (char& c : data) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    return data;
}

}  // namespace BackupTest
