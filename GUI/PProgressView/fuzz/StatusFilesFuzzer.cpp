// Feeds arbitrary bytes to what the status page reads of a running job. The
// first byte picks the target: a status file (read from the disk as the page
// reads it, then shown at ticks around the load and the start), a request
// file (read and its question taken), or log lines (each shown on both pages,
// for a job named by the first line, and the whole log followed by its tail
// reader in pieces of the input's own choosing). Whatever the input, each must
// end with a result, never a crash, an overrun or a hang; the tail reader must
// give every complete line once.
#include "JobSideFiles.h"
#include "LogLine.h"
#include "LogTail.h"
#include "RunStatus.h"

#include "Object/Exception.h"
#include "TempFolder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Made on first use, removed at exit.
const std::string& ScratchFolder() {
    static const CoreTest::TempFolder folder;
    return folder.Path();
}

void Write(const std::string& path, std::string_view text, const char* mode) {
    if (FILE* file = std::fopen(path.c_str(), mode)) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
}

void ReadStatusFile(std::string_view text) {
    const std::string path = ScratchFolder() + "/job.status";
    Write(path, text, "wb");
    Core::StringList record;
    if (!ReadJobSideFile(path, record)) return;
    for (const uint32_t now : {0u, 1u, 5000u, 0x7fffffffu, 0xffffffffu})
        for (const int64_t size : {int64_t{0}, int64_t{1}, int64_t{4096}, INT64_MAX}) {
            const JobStatus::RunDisplay shown = JobStatus::ReadStatus(record, now, 4000, size);
            if (shown.progress < 0 || shown.progress > 100 || shown.file.size() > 40) std::abort();
            if (shown.bytesPerSecond.starts_with("-") || shown.bytesRead.starts_with("-")) std::abort();
        }
}

void ReadRequestFile(std::string_view text) {
    const std::string path = ScratchFolder() + "/job.request";
    Write(path, text, "wb");
    Core::StringList request;
    if (ReadJobSideFile(path, request)) (void)(request.Value("Title").size() + request.Value("Request").size());
}

void ReadLogLines(std::string_view text) {
    const std::string_view job = text.substr(0, text.find('\n'));
    JobStatus::LogRow row;
    size_t complete = 0;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        const std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
        for (const char* kind : {"backup", "restore"}) (void)JobStatus::ShownLogRow(line, kind, job, row);
        if (end == std::string_view::npos) break;
        ++complete;
        start = end + 1;
    }
    // Appended in pieces cut at the bytes below 8: every complete line comes out once.
    const std::string path = ScratchFolder() + "/cairnstow.log";
    std::remove(path.c_str());
    JobStatus::LogTail tail(path);
    tail.Mark();
    std::vector<std::string_view> lines;
    size_t taken = 0;
    size_t from = 0;
    for (size_t at = 0; at <= text.size(); ++at) {
        if (at < text.size() && static_cast<unsigned char>(text[at]) >= 8) continue;
        Write(path, text.substr(from, at - from), "ab");
        if (tail.NewLines(lines)) taken += lines.size();
        from = at;
    }
    if (taken != complete) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        switch (data[0] % 3) {
            case 0: ReadStatusFile(text); break;
            case 1: ReadRequestFile(text); break;
            default: ReadLogLines(text); break;
        }
    } catch (const Core::Exception&) {
    }
    return 0;
}
