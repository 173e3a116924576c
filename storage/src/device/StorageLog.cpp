#include "StorageLog.h"

#include <ace/Log_Msg.h>

#include <atomic>
#include <ostream>
#include <streambuf>

namespace StorageLog {
namespace {

// The lines written before the program chose where they go, up to a limit
// (a program that never chooses keeps no more than that).
class HeldLines : public std::streambuf {
public:
    std::string Take() { return std::exchange(text_, {}); }

protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof() && text_.size() < kLimit) text_ += traits_type::to_char_type(c);
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        if (text_.size() < kLimit) text_.append(text, std::min<size_t>(static_cast<size_t>(count), kLimit - text_.size()));
        return count;
    }

private:
    static constexpr size_t kLimit = 64 * 1024;
    std::string text_;
};

struct Held {
    HeldLines lines;
    std::ostream stream{&lines};
};

// Never destroyed: lines are written until the process ends.
Held& HeldStream() {
    static Held* held = new Held;
    return *held;
}

std::atomic<std::ostream*> destination{nullptr};

// The loading thread's lines are held, and no line goes to standard error
// unless the program chooses it.
__attribute__((constructor)) void HoldLines() {
    ACE_Log_Msg* log = ACE_LOG_MSG;
    log->msg_ostream(&HeldStream().stream);
    log->set_flags(ACE_Log_Msg::OSTREAM);
    log->clr_flags(ACE_Log_Msg::STDERR);
}

// Points the calling thread's ACE logger at the chosen stream.
void Bind() {
    std::ostream* stream = destination.load(std::memory_order_acquire);
    if (stream == nullptr) return;
    ACE_Log_Msg* log = ACE_LOG_MSG;
    if (log->msg_ostream() != stream) log->msg_ostream(stream);
}

}  // namespace

void WriteTo(std::ostream& stream) {
    destination.store(&stream, std::memory_order_release);
    ACE_Log_Msg* log = ACE_LOG_MSG;
    log->msg_ostream(&stream);
    log->set_flags(ACE_Log_Msg::OSTREAM);
    log->clr_flags(ACE_Log_Msg::STDERR);
}

void ReleaseHeldLines() {
    std::ostream* stream = destination.load(std::memory_order_acquire);
    ACE_Log_Msg* log = ACE_LOG_MSG;
    // Under the logger's own lock, which every line's output takes.
    log->acquire();
    const std::string held = HeldStream().lines.Take();
    if (stream != nullptr) {
        *stream << held;
        stream->flush();
    }
    log->release();
}

void Error(const char* unit, int line, const char* function, const std::string& text) {
    Bind();
    ACE_ERROR((LM_ERROR, ACE_TEXT("E|%P|%t|%D|%s|%05d|%s|%s\n"), unit, line, function, text.c_str()));
}

void Unhandled(const char* unit, int line, const char* function) {
    Bind();
    ACE_ERROR((LM_CRITICAL, ACE_TEXT("X|%P|%t|%D|%s|%05d|%s|%s\n"), unit, line, function, "Unhandled Exception"));
}

void Info(const char* unit, int line, const char* function, const std::string& text) {
    Bind();
    ACE_DEBUG((LM_INFO, ACE_TEXT("!|%P|%t|%D|%s|%05d|%s|%s\n"), unit, line, function, text.c_str()));
}

void Debug(const char* unit, int line, const std::string& text) {
    Bind();
    ACE_DEBUG((LM_DEBUG, ACE_TEXT(" |%P|%t|%D|%s|%05d|%s\n"), unit, line, text.c_str()));
}

void DriverDebug(const char* unit, int line, const char* function, const std::string& text) {
    Bind();
    ACE_DEBUG((LM_DEBUG, ACE_TEXT("D|%P|%t|%D|%s|%05d|%s|%s\n"), unit, line, function, text.c_str()));
}

void Trace(const char* unit, const char* direction, const char* function) {
    Bind();
    ACE_DEBUG((LM_TRACE, ACE_TEXT("T|%P|%t|%D|%s|%s|%s\n"), unit, direction, function));
}

}  // namespace StorageLog
