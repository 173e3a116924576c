// A std::ostream over a log file for writers that want a stream (the ACE
// log of the disc service and the catalogue tool): everything written goes
// to the log through AppendToLog (Platform/LogAppend.h), so that it is
// appended under the log's lock, never through a symbolic link and never by
// emptying the file first.
//
//     auto* log = new Core::Platform::LogStream(folder + "/cwdiscd.log");
//     ACE_LOG_MSG->msg_ostream(log, true);
//
// Text is appended at each flush, and at each line end once a line is
// longer than the buffer holds; what is pending at destruction is appended
// then. One stream serves one thread at a time.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>

namespace Core::Platform {

class LogStream : public std::ostream {
public:
    explicit LogStream(std::string path);
    ~LogStream() override;

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(std::string path) : path_(std::move(path)) {}
        ~Buffer() override { sync(); }

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* text, std::streamsize count) override;
        int sync() override;

    private:
        static constexpr size_t kPending = 64 * 1024;
        std::string path_;
        std::string pending_;
    };
    Buffer buffer_;
};

}  // namespace Core::Platform
