/*
 * An output stream that gathers text in memory and appends it to a log file through AppendToLog.
 * Text goes out on a flush, on destruction, or as whole lines once enough is pending.
 */
#include "Platform/LogStream.h"

#include "Platform/LogAppend.h"

namespace Core::Platform {

LogStream::LogStream(std::string path) : std::ostream(nullptr), buffer_(std::move(path)) { rdbuf(&buffer_); }

// Flushes here because buffer_ is still alive; the base class destructor runs after it is gone.
LogStream::~LogStream() { flush(); }

LogStream::Buffer::int_type LogStream::Buffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char character = traits_type::to_char_type(c);
    xsputn(&character, 1);
    return c;
}

std::streamsize LogStream::Buffer::xsputn(const char* text, std::streamsize count) {
    pending_.append(text, static_cast<size_t>(count));
    // A writer that never flushes still reaches the log, line by line.
    if (pending_.size() >= kPending) {
        // The unfinished last line stays pending, so this step never splits a line.
        const size_t end = pending_.rfind('\n');
        if (end != std::string::npos) {
            AppendToLog(path_, std::string_view(pending_).substr(0, end + 1));
            pending_.erase(0, end + 1);
        }
    }
    return count;
}

int LogStream::Buffer::sync() {
    if (pending_.empty()) return 0;
    const bool written = AppendToLog(path_, pending_);
    // Cleared after a failed append too, so that text is not tried again.
    pending_.clear();
    return written ? 0 : -1;
}

}  // namespace Core::Platform
