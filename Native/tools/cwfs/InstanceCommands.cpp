/*
 * Works on one open file-system instance, for one-shot commands and the session alike. The listing
 * is a cursor held by the instance: First and Next move it, and name, size and attributes are
 * asked at its position, so LongList and Value leave it moved for later calls. File contents
 * travel through streams from OpenStream, which Put and Cat close after the last piece. Failures
 * found here are raised with a code and a text.
 */
#include "InstanceCommands.h"

#include "Object/Exception.h"
#include "Platform/FileIO.h"
#include "Platform/System.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace Cwfs {

namespace {

constexpr int kReadInputCode = 61730284;
constexpr int kShortWriteCode = 38815027;
constexpr int kNoEntryCode = 70148392;
constexpr int kPollCode = 52906174;

constexpr int64_t kPiece = 65536;
constexpr uint32_t kPollPauseMs = 50;

}  // namespace

std::string ReadInput(const std::string& file) {
    // For "-" the descriptor stays at -1, so standard input is read below but not owned or closed
    // here.
    Core::Platform::FileDescriptor opened(file == "-" ? -1 : ::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (file != "-" && !opened.IsOpen()) Core::RaiseWithSystemText(kReadInputCode, "Unable to read " + file, errno);
    std::string bytes;
    if (const int error = Core::Platform::ReadAll(file == "-" ? STDIN_FILENO : opened.Get(), bytes); error != 0)
        Core::RaiseWithSystemText(kReadInputCode, "Unable to read " + file, error);
    return bytes;
}

void LongList(Core::IFileSystem& fs, std::ostream& out) {
    for (bool more = fs.First(); more; more = fs.Next())
        out << fs.GetAttrib().view() << '\t' << fs.GetSize() << '\t' << fs.GetName().view() << '\n';
}

void Put(Core::IFileSystem& fs, const Core::MPathString& path, const std::string& bytes, const std::string& mode) {
    Core::MReference<Core::IByteStream> out = fs.OpenStream(path, Core::MString(mode.c_str()));
    for (size_t done = 0; done < bytes.size();) {
        // Write may take fewer bytes than offered: if it takes 65536 of 100000, the next call
        // offers the remaining 34464. Zero or less raises, since retrying might never end.
        const int64_t wrote = out->Write(bytes.data() + done, static_cast<int64_t>(bytes.size() - done));
        if (wrote <= 0) Core::Raise(kShortWriteCode, "Unable to write " + std::string(path.view()));
        done += static_cast<size_t>(wrote);
    }
    out->Close();
}

void Cat(Core::IFileSystem& fs, const Core::MPathString& path, std::ostream& out) {
    Core::MReference<Core::IByteStream> in = fs.OpenStream(path, Core::MString("r"));
    std::vector<char> buffer(kPiece);
    for (int64_t got; (got = in->Read(buffer.data(), kPiece)) > 0;) out.write(buffer.data(), got);
    in->Close();
}

std::string Value(Core::IFileSystem& fs, const std::string& key, const std::optional<std::string>& entry) {
    if (entry) {
        bool found = false;
        for (bool more = fs.First(); more && !found; more = fs.Next()) {
            found = fs.GetName().view() == *entry;
            // Leaves before the loop's Next runs, which would move the cursor past the entry that
            // GetValue is to answer for.
            if (found) break;
        }
        if (!found) Core::Raise(kNoEntryCode, "No entry " + *entry);
    }
    return std::string(fs.GetValue(Core::MString(key.c_str())).view());
}

std::string Poll(Core::IFileSystem& fs, const std::string& command, const std::string& prefix, int tries) {
    std::string answer;
    for (int i = 0; i < tries; ++i) {
        // Pauses only between tries, so 100 tries sleep 99 times, 4950 ms in all.
        if (i > 0) Core::Platform::SleepMs(kPollPauseMs);
        answer = std::string(fs.Command(Core::MString(command.c_str()), Core::MString("")).view());
        if (answer.starts_with(prefix)) return answer;
    }
    Core::Raise(kPollCode, "No answer to " + command + " began with " + prefix + " (last: " + answer + ")");
}

}  // namespace Cwfs
