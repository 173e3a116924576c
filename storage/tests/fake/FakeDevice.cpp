// The test driver: a StorageDevice without a drive behind it, for the tests of
// the handler and the disc-writing service. It lives only in the build's
// program folder (File/storage_fake.so) and is never installed. Copies of it
// under other names are further drivers: each is named after its file.
//
// Everything comes from the environment of the process that loads it:
//   CAIRNSTOW_FAKE_DISC_DRIVES  "name=description;…" the drives it reports;
//                               none without it
//   CAIRNSTOW_FAKE_DISC_DIR     a folder: every call is appended to
//                               "calls.log" as "<driver> <operation> <args>",
//                               staged files are written to "session/";
//                               without it staged data is discarded
//   CAIRNSTOW_FAKE_DISC_SCRIPT  "key=value;…" outcomes: open=<answer>,
//                               progress=<n>,<n>… (one per call, the last
//                               repeats; "fail" is a failed last job),
//                               endsession=fail, erase=fail,
//                               addfile=fail, mediaready=0, loadmedia=0,
//                               mediatype=<code>, freespace=<n>,
//                               mediatypes=<n>, speeds=<n>,
//                               throw=<operation> (that operation raises)
#include "DiscError.h"
#include "StorageDevice.h"

#include <ace/Log_Msg.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Plays a disc drive from environment variables, where an unset one counts as empty. The library
// hands out FakeDevice objects through its exported functions. A device reads its drives and
// script once, when it is built; Open then selects a drive, and later answers depend on that
// choice and on the script. Logged operations pass through Enter, which writes the call and may
// then raise. Starting a job rewinds the steps that Progress plays, and staged data goes through
// one file descriptor at a time.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// "a=b;c=d" as pairs, in order.
std::vector<std::pair<std::string, std::string>> Pairs(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(';', start);
        // The last item has no semicolon and runs to the end of the text. For "a=1;b=2" the starts
        // are 0 and 4, then 8, which is past the size of 7 and ends the loop.
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(start, end - start);
        const size_t equals = item.find('=');
        // Items without an equals sign are dropped. Only the first one splits, so "a=b=c" gives
        // "a" and "b=c".
        if (equals != std::string::npos) pairs.emplace_back(item.substr(0, equals), item.substr(equals + 1));
        start = end + 1;
    }
    return pairs;
}

// Asks the loader which file holds this very function. Each loaded copy has its own DriverName, so
// /x/File/storage_beta.so answers "storage_beta". The name is kept in a static, which keeps the
// returned pointer valid while the library is loaded.
const char* DriverName() {
    static const std::string name = [] {
        Dl_info info{};
        std::string file = ::dladdr(reinterpret_cast<void*>(&DriverName), &info) != 0 && info.dli_fname != nullptr ? info.dli_fname : "storage_fake.so";
        // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
        file = file.substr(file.rfind('/') + 1);
        return file.substr(0, file.rfind('.'));
    }();
    return name.c_str();
}

// The sizes are compared first because the loop uses the positions of a to index b. The casts are
// needed because tolower is undefined for negative values.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// open_ is -1 or a valid index into drives_, which is filled in the constructor and not changed
// afterwards.
class FakeDevice final : public StorageDevice {
public:
    FakeDevice() : folder_(Env("CAIRNSTOW_FAKE_DISC_DIR")) {
        for (const auto& [name, description] : Pairs(Env("CAIRNSTOW_FAKE_DISC_DRIVES"))) drives_.push_back({name, description});
        // emplace does not replace an entry, so the first of two equal keys counts.
        for (const auto& [key, value] : Pairs(Env("CAIRNSTOW_FAKE_DISC_SCRIPT"))) script_.emplace(key, value);
    }
    // Releases the descriptors without logging; the Close line in the call log is written when
    // Destroy calls Close.
    ~FakeDevice() { CloseFiles(); }

    int Open(ACE_CString drive) override {
        Enter("Open", drive.c_str());
        for (size_t i = 0; i < drives_.size(); ++i)
            if (SameIgnoringCase(drives_[i].first, drive.c_str())) open_ = static_cast<int>(i);
        // Only the answer is replaced: with open=-7 a matching drive is still selected in open_.
        if (script_.count("open") != 0) return std::atoi(script_["open"].c_str());
        // The answer is the index of the drive, so 0 is the first drive and -1 means that none is
        // selected.
        return open_;
    }
    // Files, label and drive go back to their starting values, while the script and the count of
    // progress calls stay.
    void Close() override {
        Enter("Close");
        CloseFiles();
        files_.clear();
        mediaId_ = "NEW";
        open_ = -1;
    }
    int DeviceCount() override { return static_cast<int>(drives_.size()); }
    ACE_CString DeviceDesc(int index) override { return Drive(index, false); }
    ACE_CString DeviceName(int index) override { return Drive(index, true); }
    bool DirectWritingSupported() override { return false; }
    int64_t MediaSize() override { return open_ < 0 ? 0 : 681574400; }
    bool MediaWriteable() override { return true; }
    bool LoadMedia() override { return Door("LoadMedia"); }
    // Shares its outcome with LoadMedia: loadmedia=0 makes both fail.
    bool EjectMedia() override { return Door("EjectMedia"); }
    int SupportedMediaTypes() override {
        Enter("SupportedMediaTypes");
        // A scripted number replaces the whole set of bits. Without a drive the answer is 0 and
        // the last error is left alone.
        return open_ < 0 ? 0 : Number("mediatypes", MediaKind::kCdR | MediaKind::kCdRCompanion | MediaKind::kCdRw);
    }
    ACE_CString MediaType() override {
        Enter("MediaType");
        // The caller gets the same name with no drive and with no medium; the last error set by
        // Ready tells them apart.
        if (!Ready()) return kNoMediumTypeName;
        return MediaTypeName(Number("mediatype", 3));
    }
    bool MediaReady() override {
        Enter("MediaReady");
        return Ready();
    }
    bool Erase(bool quick) override {
        Enter("Erase", quick ? "quick" : "full");
        return StartJob("erase");
    }
    bool Format(int mode) override {
        Enter("Format", std::to_string(mode));
        Disc::SetLastError(Disc::kErrorNotSupported);
        return false;
    }
    int Progress() override {
        Enter("Progress");
        const std::string steps = script_.count("progress") != 0 ? script_["progress"] : "100";
        size_t start = 0;
        // Skips one step for each earlier call. With "5,60,100" the calls start at positions 0, 2
        // and 5; a fourth finds no further comma and stays at 5, so 100 repeats.
        for (int i = 0; i < progressCalls_; ++i) {
            const size_t comma = steps.find(',', start);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        ++progressCalls_;
        // "fail": the last job failed, which a driver answers as 100 with a
        // write fault.
        if (steps.compare(start, 4, "fail") == 0) {
            Disc::SetLastError(Disc::kErrorWriteFault);
            return 100;
        }
        // atoi stops at the comma, so "60,100" gives 60.
        return std::atoi(steps.c_str() + start);
    }
    void WaitForCompletion() override { Enter("WaitForCompletion"); }
    bool IsFeatureSupported(unsigned long feature) override { return feature == 2 || feature == 3; }
    int SupportedWritingSpeeds() override {
        Enter("SupportedWritingSpeeds");
        return open_ < 0 ? 0 : Number("speeds", 0x1 | 0x2 | 0x400);
    }
    bool SetWriteSpeed(int speedBit) override {
        // The log gets the factor, not the bit: 0x400 is recorded as 20.
        Enter("SetWriteSpeed", std::to_string(WriteSpeedFactor(speedBit)));
        return NeedDrive();
    }
    ACE_CString MediaID() override {
        Enter("MediaID");
        return mediaId_.c_str();
    }
    void MediaID(ACE_CString label) override {
        Enter("MediaID", label.c_str());
        mediaId_ = label.c_str();
    }
    bool OpenFile(ACE_CString path) override {
        Enter("OpenFile", path.c_str());
        // Closes a file being written as well, so reading and writing never overlap.
        CloseFiles();
        readFd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (readFd_ < 0) Disc::SetLastErrorFromErrno(errno);
        return readFd_ >= 0;
    }
    bool CloseFile() override {
        Enter("CloseFile");
        CloseFiles();
        return true;
    }
    bool CreateFileA(ACE_CString name, int64_t size) override {
        Enter("CreateFileA", std::string(name.c_str()) + " " + std::to_string(size));
        if (!NeedDrive()) return false;
        CloseFiles();
        const std::string session = folder_ + "/session";
        // The result is not looked at because the folder may exist from an earlier file; if it is
        // really absent, the open below fails and reports it.
        if (!folder_.empty()) ::mkdir(session.c_str(), 0700);
        // Without a folder the data goes to /dev/null, so writes still succeed.
        const std::string path = folder_.empty() ? "/dev/null" : session + "/" + name.c_str();
        writeFd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (writeFd_ < 0) {
            Disc::SetLastErrorFromErrno(errno);
            return false;
        }
        files_.push_back(name.c_str());
        return true;
    }
    bool AddFile(ACE_CString path) override {
        Enter("AddFile", path.c_str());
        if (!NeedDrive()) return false;
        if (Says("addfile", "fail")) {
            Disc::SetLastError(Disc::kErrorFileExists);
            return false;
        }
        // The path is only noted for FileCount; the file is neither opened nor checked.
        files_.push_back(path.c_str());
        return true;
    }
    int64_t FreeSpace() override {
        Enter("FreeSpace");
        // Read with atoll, since a scripted size may not fit the int that Number returns.
        return open_ < 0 ? 0 : std::atoll(script_.count("freespace") != 0 ? script_["freespace"].c_str() : "681574400");
    }
    bool RefreshMediaFileList() override { return true; }
    bool StorageFileWrite(void* buffer, uint32_t count, uint32_t* written) override {
        // Calls Check and not Enter: the script can make a write raise, but blocks of data leave
        // no lines in the call log.
        Check("StorageFileWrite");
        *written = 0;
        // A short write counts as success, so the caller has to compare *written with count.
        const ssize_t n = writeFd_ < 0 ? -1 : ::write(writeFd_, buffer, count);
        if (n < 0) {
            // With no file open no system call ran, so errno says nothing and EBADF is given in
            // its place.
            Disc::SetLastErrorFromErrno(writeFd_ < 0 ? EBADF : errno);
            return false;
        }
        *written = static_cast<uint32_t>(n);
        return true;
    }
    bool StorageFileRead(void* buffer, uint32_t count, uint32_t* read) override {
        Check("StorageFileRead");
        *read = 0;
        const ssize_t n = readFd_ < 0 ? -1 : ::read(readFd_, buffer, count);
        // At the end of the file n is 0, which is a success with *read at 0.
        if (n < 0) {
            Disc::SetLastErrorFromErrno(readFd_ < 0 ? EBADF : errno);
            return false;
        }
        *read = static_cast<uint32_t>(n);
        return true;
    }
    bool EndSession() override {
        Enter("EndSession");
        return StartJob("endsession");
    }
    bool DeleteFileA(ACE_CString name) override {
        Enter("DeleteFileA", name.c_str());
        // Answers success without touching files_, so FileCount stays the same.
        return true;
    }
    int FileCount() override { return static_cast<int>(files_.size()); }
    void SetTempPath(ACE_CString path) override { Enter("SetTempPath", path.c_str()); }

private:
    // Records the call, then raises when the script says so, as a driver
    // passes on a failure: logged, then raised to the caller.
    void Enter(const char* operation, const std::string& argument = {}) {
        if (!folder_.empty()) {
            std::string line = std::string(DriverName()) + " " + operation;
            if (!argument.empty()) line += " " + argument;
            line += "\n";
            // Opened for appending and closed again for each line, so several driver copies can
            // add to one log and a test can read it at any time.
            const int fd = ::open((folder_ + "/calls.log").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
            if (fd >= 0) {
                [[maybe_unused]] const ssize_t ignored = ::write(fd, line.data(), line.size());
                ::close(fd);
            }
        }
        // Comes after the log line, so a call that raises is still on record.
        Check(operation);
    }
    // Compares the operation exactly, including case. The script keeps one value for "throw", so
    // one operation name at most can raise.
    void Check(const char* operation) {
        if (!Says("throw", operation)) return;
        ACE_ERROR((LM_CRITICAL, ACE_TEXT("X|%P|%t|%D|%s|%s|%s\n"), DriverName(), operation, "Unhandled Exception"));
        throw std::runtime_error(std::string("Scripted failure in ") + operation);
    }
    bool Says(const char* key, const std::string& value) {
        // Uses find because operator[] would add an empty entry, and count would then report a key
        // the script never had.
        const auto found = script_.find(key);
        return found != script_.end() && found->second == value;
    }
    int Number(const char* key, int fallback) {
        const auto found = script_.find(key);
        // A value that is not a number gives 0, not the fallback.
        return found == script_.end() ? fallback : std::atoi(found->second.c_str());
    }
    bool NeedDrive() {
        if (open_ >= 0) return true;
        Disc::SetLastError(Disc::kErrorInvalidDrive);
        return false;
    }
    bool Ready() {
        // The drive is checked first, so kErrorInvalidDrive wins over kErrorMediaUnavailable when
        // both would apply.
        if (!NeedDrive()) return false;
        if (!Says("mediaready", "0")) return true;
        Disc::SetLastError(Disc::kErrorMediaUnavailable);
        return false;
    }
    bool Door(const char* operation) {
        Enter(operation);
        if (!NeedDrive()) return false;
        if (!Says("loadmedia", "0")) return true;
        Disc::SetLastError(Disc::kErrorMediaUnavailable);
        return false;
    }
    // A background job starts: the scripted progress plays from its start.
    bool StartJob(const char* key) {
        if (!NeedDrive()) return false;
        // Rewinds before the outcome is decided, so a start that fails also sends Progress back to
        // the first step.
        progressCalls_ = 0;
        if (!Says(key, "fail")) return true;
        Disc::SetLastError(Disc::kErrorWriteFault);
        return false;
    }
    ACE_CString Drive(int index, bool name) {
        // An index outside the list means the open drive: with two drives and the second one open,
        // -1 and 5 both answer for the second. With none open the answer is empty and the last
        // error is set.
        if (index < 0 || index >= static_cast<int>(drives_.size())) index = open_;
        if (index < 0) {
            Disc::SetLastError(Disc::kErrorInvalidDrive);
            return "";
        }
        return (name ? drives_[index].first : drives_[index].second).c_str();
    }
    void CloseFiles() {
        if (readFd_ >= 0) ::close(readFd_);
        if (writeFd_ >= 0) ::close(writeFd_);
        // Resetting to -1 makes a second call do nothing. Destroy closes through Close and again
        // through the destructor, and by then the old number could belong to another file.
        readFd_ = writeFd_ = -1;
    }

    std::string folder_;
    std::vector<std::pair<std::string, std::string>> drives_;
    std::map<std::string, std::string> script_;
    std::vector<std::string> files_;
    std::string mediaId_ = "NEW";
    int open_ = -1;
    // Calls of Progress since the last job began, which is also the number of steps to skip.
    int progressCalls_ = 0;
    int readFd_ = -1;
    int writeFd_ = -1;
};

StorageDevice* Create() { return new FakeDevice; }

void Destroy(StorageDevice* device) {
    if (device == nullptr) return;
    // Deleting through FakeDevice runs its destructor whether or not that of StorageDevice is
    // virtual.
    auto* fake = static_cast<FakeDevice*>(device);
    fake->Close();
    delete fake;
}

}  // namespace

// The name is passed as a function, so it is worked out in the loaded copy.
STORAGE_DRIVER_EXPORTS(DriverName, Create, Destroy)
