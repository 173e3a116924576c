/*
 * Joins numbered part files into one byte sequence. The constructor lists the parts once and notes
 * where each begins and how long it is; Read and Write then pick the part under position_ with
 * PartAt, line its stream up through MoveTo and carry position_ on. A write at the end may first
 * add a part with AppendPart. parts_ has to hold part 1 at least, since Total, PartAt and the time
 * and attribute calls take its front or back without a check.
 */
#include "MFileSpan.h"

#include "IO/OpenMode.h"
#include "Object/Exception.h"
#include "WinFileAPIWrapper.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace {

constexpr int kConstructorCode = 51852504;
constexpr int kDestructorCode = 47212455;
constexpr int kReadCode = 69187287;
constexpr int kWriteCode = 69345687;
constexpr int kCloseCode = 43101282;
constexpr int kSeekCode = 74661963;
constexpr int kGetPositionCode = 99011950;
constexpr int kGetSizeCode = 83914348;
constexpr int kGetTimesCode = 74652249;
constexpr int kSetTimesCode = 67168898;
constexpr int kGetAttribCode = 24014827;
constexpr int kSetAttribCode = 61809476;
// Check codes of the span's own reports.
constexpr int kMissingPartCode = 38164527;
constexpr int kTooManyPartsCode = 91530286;
constexpr int kBadSeekCode = 26227981;

}  // namespace

// Pads the number to three digits: 12 gives ".012". A number above 999 would lose its thousands
// and fall on another part's name, so callers stay within kLastPartNumber.
Core::MString MFileSpan::PartName(const Core::MString& path, int number) {
    if (number == 1) return path;
    const char digits[] = {'.', static_cast<char>('0' + number / 100 % 10), static_cast<char>('0' + number / 10 % 10),
                           static_cast<char>('0' + number % 10), '\0'};
    return path + Core::MString(digits);
}

std::vector<int> MFileSpan::LaterPartNumbers(const Core::MString& path) {
    std::vector<int> numbers;
    const std::string_view whole = path.view();
    const size_t separator = whole.rfind('/');
    const std::string_view base = separator == std::string_view::npos ? whole : whole.substr(separator + 1);
    const Core::MString folder(separator == std::string_view::npos ? std::string_view(".")
                               : separator == 0                    ? std::string_view("/")
                                                                   : whole.substr(0, separator));
    const int descriptor = WinFileAPIWrapper::OpenFolder(folder);
    DIR* entries = descriptor >= 0 ? ::fdopendir(descriptor) : nullptr;
    // fdopendir takes the descriptor over only when it succeeds; after a failure it is still ours
    // to close. The constructor looks for each file again, so names without a file drop out there.
    if (entries == nullptr) {
        // A folder that cannot be listed is asked for every name.
        if (descriptor >= 0) ::close(descriptor);
        for (int number = 2; number <= kLastPartNumber; ++number) numbers.push_back(number);
        return numbers;
    }
    while (const dirent* entry = ::readdir(entries)) {
        const std::string_view name(entry->d_name);
        // For "a.cwa", five bytes, a part name has nine: "a.cwa.002" passes, while "a.cwa.0002"
        // and "a.cwab002" do not.
        if (name.size() != base.size() + 4 || !name.starts_with(base) || name[base.size()] != '.') continue;
        const std::string_view digits = name.substr(base.size() + 1);
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        const int number = (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
        // ".000" and ".001" are passed over, as part 1 is the path itself.
        if (number >= 2) numbers.push_back(number);
    }
    ::closedir(entries);
    // readdir promises no order, and the constructor needs rising numbers to add up the starts.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

void MFileSpan::RemoveLaterParts(const Core::MString& path) {
    for (const int number : LaterPartNumbers(path)) WinFileAPIWrapper::DeleteFile(PartName(path, number));
}

MFileSpan::MFileSpan(const Core::MPathString& path, const Core::MString& mode, int64_t partSize)
    : partSize_(partSize), mode_(mode), path_(path) {
    Core::Guarded(kConstructorCode, [&] {
        SetName(path_);
        // Letters after the first '-' are attributes and flags; an 'a' among them must not count
        // as append.
        const std::string_view main = mode.view().substr(0, mode.view().find('-'));
        // Parts of an older file of this name would be joined to the new one;
        // an open that refuses an existing file must not touch its parts.
        const Core::OpenMode open(mode);
        if (open.replace || (open.create && !WinFileAPIWrapper::FileExists(path_))) RemoveLaterParts(path_);
        std::vector<int> numbers = LaterPartNumbers(path_);
        // Part 1 goes in without a look at the disk, so parts_ is not empty when the loop compares
        // with parts_.back().
        numbers.insert(numbers.begin(), 1);
        int64_t start = 0;
        for (const int number : numbers) {
            const Core::MString name = PartName(path_, number);
            if (number > 1) {
                if (!WinFileAPIWrapper::FileExists(name)) continue;
                // With parts 1 and 4 there, ".003" is logged and the bytes of part 4 follow
                // directly on those of part 1.
                if (parts_.back().number != number - 1)
                    Core::LogError(kMissingPartCode,
                                   "Missing part of a split file: " + std::string(PartName(path_, number - 1).view()));
            }
            Core::MReference<MFileNative> file(new MFileNative(Core::MPathString(name), mode_));
            const int64_t size = file->GetSize();
            // The -1 forces a seek before the first transfer: after an append open the file stands
            // at its end although its stream counts from 0.
            parts_.push_back(PartFile{number, start, size, -1, file});
            start += size;
        }
        position_ = main.find('a') != std::string_view::npos ? Total() : 0;
    });
}

MFileSpan::~MFileSpan() {
    Core::GuardedNoThrow(kDestructorCode, [&] { Close(); });
}

// The comparison is strict, so a border belongs to the later part: with sizes 100 and 50, position
// 99 lies in the first part, 100 in the second, and 150 falls to the last one.
MFileSpan::PartFile& MFileSpan::PartAt(int64_t position) {
    for (PartFile& part : parts_)
        if (position < part.start + part.size) return part;
    return parts_.back();
}

// Saves the seek in sequential use, which holds only while Read and Write carry filePosition along
// with each transfer.
void MFileSpan::MoveTo(PartFile& part, int64_t offset) {
    if (part.filePosition == offset) return;
    part.file->Seek(offset, 'b');
    part.filePosition = offset;
}

// The new entry starts where the last part ends and becomes parts_.back(). Adding it may move the
// vector, so references to parts taken before are void afterwards.
void MFileSpan::AppendPart() {
    const PartFile& last = parts_.back();
    const int number = last.number + 1;
    if (number > kLastPartNumber)
        Core::RaiseWithSystemText(kTooManyPartsCode, "Too many parts of a split file: " + std::string(path_.view()), 0);
    Core::MReference<MFileNative> file(new MFileNative(Core::MPathString(PartName(path_, number)), mode_));
    parts_.push_back(PartFile{number, last.start + last.size, 0, 0, file});
}

int64_t MFileSpan::Read(char* buffer, int64_t count) {
    return Core::Guarded(kReadCode, [&]() -> int64_t {
        int64_t done = 0;
        // With parts of 100 and 50 bytes, a read of 30 at position 90 takes 10 bytes from the
        // first part and 20 from the second. At or past the end it answers 0.
        while (done < count && position_ < Total()) {
            PartFile& part = PartAt(position_);
            const int64_t offset = position_ - part.start;
            MoveTo(part, offset);
            const int64_t got = part.file->Read(buffer + done, std::min(count - done, part.size - offset));
            if (got <= 0) break;  // the part is shorter than it was
            part.filePosition += got;
            position_ += got;
            done += got;
        }
        return done;
    });
}

int64_t MFileSpan::Write(const char* buffer, int64_t count) {
    return Core::Guarded(kWriteCode, [&]() -> int64_t {
        int64_t done = 0;
        // Bytes over stored ones are changed in place, part by part.
        while (done < count && position_ < Total() && &PartAt(position_) != &parts_.back()) {
            // The last part is left to the code below, because only that one may grow.
            PartFile& part = PartAt(position_);
            const int64_t offset = position_ - part.start;
            const int64_t length = std::min(count - done, part.size - offset);
            MoveTo(part, offset);
            part.file->Write(buffer + done, length);
            part.filePosition += length;
            position_ += length;
            done += length;
        }
        if (done == count) return done;
        // The rest goes into the last part, or whole into a new one when an
        // append would carry the last part beyond the part size.
        const int64_t rest = count - done;
        const PartFile& last = parts_.back();
        // At a part size of 100, 10 bytes after a last part of 90 still fit, while 20 go into a
        // new part. An empty last part takes a write of whatever length, or an oversized one would
        // leave an empty part behind.
        if (position_ == Total() && last.size > 0 && last.size + rest > partSize_) AppendPart();
        PartFile& part = parts_.back();
        const int64_t offset = position_ - part.start;
        MoveTo(part, offset);
        part.file->Write(buffer + done, rest);
        part.filePosition += rest;
        // A change inside the part keeps its size: size 50, offset 10, 20 bytes stays 50, but at
        // offset 40 it grows to 60.
        part.size = std::max(part.size, offset + rest);
        position_ += rest;
        return count;
    });
}

void MFileSpan::Close() {
    Core::Guarded(kCloseCode, [&] {
        for (PartFile& part : parts_) part.file->Close();
    });
}

int64_t MFileSpan::Seek(int64_t offset, char origin) {
    return Core::Guarded(kSeekCode, [&]() -> int64_t {
        // Moves just the counter; the part's stream follows at the next Read or Write. With 150
        // bytes in all, -20 from 'e' gives 130. A target below 0 raises and leaves the position
        // alone.
        const int64_t target = origin == 'b' ? offset : origin == 'e' ? Total() + offset : position_ + offset;
        if (target < 0)
            Core::RaiseWithSystemText(kBadSeekCode,
                                      "seek " + std::to_string(target) + " from " + std::string(1, origin) + " failed",
                                      EINVAL);
        position_ = target;
        return position_;
    });
}

int64_t MFileSpan::GetPosition() {
    return Core::Guarded(kGetPositionCode, [&] { return position_; });
}

int64_t MFileSpan::GetSize() {
    return Core::Guarded(kGetSizeCode, [&] { return Total(); });
}

void MFileSpan::GetTimes(Core::FILETIME* creation, Core::FILETIME* lastAccess, Core::FILETIME* lastWrite) {
    Core::Guarded(kGetTimesCode, [&] { parts_.front().file->GetTimes(creation, lastAccess, lastWrite); });
}

void MFileSpan::SetTimes(Core::FILETIME* creation, Core::FILETIME* lastAccess, Core::FILETIME* lastWrite) {
    Core::Guarded(kSetTimesCode, [&] { parts_.front().file->SetTimes(creation, lastAccess, lastWrite); });
}

Core::MString MFileSpan::GetAttrib() {
    return Core::Guarded(kGetAttribCode, [&] { return parts_.front().file->GetAttrib(); });
}

void MFileSpan::SetAttrib(const Core::MString& letters) {
    Core::Guarded(kSetAttribCode, [&] { parts_.front().file->SetAttrib(letters); });
}
