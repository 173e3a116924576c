// MFileSystemCDW::Command: the disc file system's control channel.
#include "DiscClock.h"
#include "DiscProgress.h"
#include "DiscServiceClient.h"
#include "DiscShared.h"
#include "MBackgroundCopyErase.h"
#include "MFileSystemCDW.h"
#include "Object/Exception.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kStopAfterEraseCode = 98723428;
constexpr int kStagedFileCode = 87234899;
constexpr int kKeptCopiesCode = 87234900;
constexpr uint32_t kEndSessionPollMs = 100;

// A path as a pattern of the service's "addfile" that matches only itself.
std::string LiteralPattern(const std::string& path) {
    std::string pattern;
    for (const char c : path) {
        if (c == '*' || c == '?' || c == '[' || c == '\\') pattern += '\\';
        pattern += c;
    }
    return pattern;
}

// The names in folder, "." and ".." left out.
std::vector<std::string> EntriesOf(const std::string& folder) {
    std::vector<std::string> names;
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return names;
    while (const dirent* entry = ::readdir(listing))
        if (std::string_view(entry->d_name) != "." && std::string_view(entry->d_name) != "..") names.emplace_back(entry->d_name);
    ::closedir(listing);
    std::sort(names.begin(), names.end());
    return names;
}

// Where the medium's earlier files are, for a failure after they were
// copied off it (and it was erased, or may have been).
std::string KeptCopiesNote() {
    const std::string copies = Shared().copyFolder.Get();
    if (copies.empty()) return {};
    return "The files that were on the disc before it was erased are kept in " + copies;
}

// Runs body; a failure that passes through names where the medium's earlier
// files are kept, in the disc log and in the failure's own text.
template <class Body>
auto NamingKeptCopies(Body&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const Core::Exception& e) {
        const std::string note = KeptCopiesNote();
        if (note.empty()) throw;
        WriteDiscLog(note);
        // Before the thread and process marks, which readers cut off.
        std::string text = e.Message();
        const size_t marks = std::min(text.find("[MTID:"), text.size());
        std::string before = text.substr(0, marks);
        while (!before.empty() && (before.back() == ' ' || before.back() == ',')) before.pop_back();
        throw Core::Exception(before + ". " + note + (marks < text.size() ? " " + text.substr(marks) : std::string()));
    }
}

int AnswerNumber(const std::string& answer) { return std::atoi(answer.c_str()); }

// Deletes the folder of the medium's copied tree, if any.
void RemoveCopies() {
    if (const std::string copies = Shared().copyFolder.Take(); !copies.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(copies, ignored);
    }
}

}  // namespace

Core::MString MFileSystemCDW::Command(const Core::MString& commandText, const Core::MString& parametersText) {
    const std::string command(commandText.view());
    const std::string parameters(parametersText.view());
    DiscShared& shared = Shared();
    WriteDiscLog("Command:\t" + command + "(" + parameters + ")");
    WriteDiscLog("\t--\t hw:" + std::to_string(shared.hw.load()) + "\t he:" + std::to_string(shared.he.load()) +
                 "\t nr:" + shared.pendingReopenDrive.Get());
    const auto contains = [&](const char* word) { return command.find(word) != std::string::npos; };

    if (command == "end_session") {
        NamingKeptCopies([&] { EndSession(); });
        return Core::MString("");
    }
    if (command == "erase") {
        Erase(parameters);
        return Core::MString("");
    }
    if (contains("eject")) {
        EjectOrLoad(true);
        return Core::MString("");
    }
    if (contains("shutdown")) {
        DiscClock::Sleep(10000);
        DiscService::RestartService();
        shared.pendingReopenDrive.Set(DriveName());
        DiscClock::Sleep(10000);
        return Core::MString("");
    }
    if (command == "media ready") return Core::MString(DiscService::CdAction("mediaready", "") == "1" ? "1" : "0");
    if (contains("load")) {
        EjectOrLoad(false);
        return Core::MString("");
    }
    if (command == "get_status") return Core::MString(NamingKeptCopies([&] { return Status(); }).c_str());
    if (command == "get_status_background_job") {
        const int percent = shared.backgroundRunning == 1 ? BackgroundJobPercent() : 100;
        return Core::MString((std::to_string(percent) + ";Preparing Media").c_str());
    }
    if (command == "stop_after_erase") {
        stopAfterErase_ = true;
        return Core::MString("1");
    }
    return Core::MString("");
}

void MFileSystemCDW::EndSession() {
    DiscShared& shared = Shared();
    while (shared.backgroundRunning == 1) DiscClock::Sleep(kEndSessionPollMs);
    if (const std::string failure = shared.backgroundFailure.Take(); !failure.empty()) throw Core::Exception(failure);
    if (stopAfterErase_) {
        stopAfterErase_ = false;
        Core::RaiseWithSystemText(kStopAfterEraseCode, "Stopping backup job after erase", ECANCELED);
    }
    startTick_ = DiscClock::Tick();
    statusText_ = "Writing " + mediaType_;
    const std::string finalName = targetFile_;
    const std::string stagingName = StagingName();
    stagedSize_ = 0;
    struct stat status {};
    if (::stat(stagingName.c_str(), &status) == 0) stagedSize_ = status.st_size;
    if (::stat(finalName.c_str(), &status) == 0 && (status.st_mode & S_IWUSR) == 0) ::chmod(finalName.c_str(), status.st_mode | S_IWUSR);
    // Both names lie in the disc temp folder: a rename, not a copy.
    if (::rename(stagingName.c_str(), finalName.c_str()) != 0) {
        const int error = errno;
        WriteDiscLog("Failed to copy " + stagingName + " to " + finalName);
        Core::RaiseWithSystemText(kStagedFileCode, "Failed to copy intermediate backup file. Out of disk space?", error);
    }
    lastProgress_ = 0;
    burnCompleted_ = false;
    sessionHandedOver_ = false;
    // Only this session's own files: the archive and this medium's copies,
    // of which the new archive replaces the one of its name.
    const std::string copies = shared.copyFolder.Get();
    const std::string archiveName = FileNameOf(finalName);
    for (const std::string& name : copies.empty() ? std::vector<std::string>() : EntriesOf(copies))
        if (name != archiveName) DiscService::CdAction("addfile", "filepath=" + LiteralPattern(copies + "/" + name) + "\r\noriginal=1");
    DiscService::CdAction("addfile", "filepath=" + LiteralPattern(finalName) + "\r\noriginal=1");
    DiscService::CdAction("endsession", "");
    sessionHandedOver_ = true;
    shared.hw = 1;
}

void MFileSystemCDW::Erase(const std::string& parameters) {
    DiscShared& shared = Shared();
    shared.he = 1;
    lastProgress_ = 0;
    startTick_ = DiscClock::Tick();
    statusText_ = "Erasing " + mediaType_;
    if (parameters == "quick" || (parameters != "full" && shared.quickErase)) {
        DiscService::CdAction("erase", "quickerase=1");
    } else if (parameters == "full") {
        DiscService::CdAction("erase", "quickerase=0");
    } else {
        shared.deferredErase = true;
        shared.backgroundDrive.Set(DriveName());
    }
}

void MFileSystemCDW::ForgetBurntFiles() {
    if (burnCompleted_) {
        if (!targetFile_.empty()) ::unlink(targetFile_.c_str());
        RemoveCopies();
        return;
    }
    // Without a completed burn the copies may be all that is left of the
    // medium's earlier content: they stay on disk, but no later session
    // (another medium's) burns them.
    ReportKeptCopies();
}

void ReportKeptCopies() {
    if (const std::string note = KeptCopiesNote(); !note.empty()) {
        WriteDiscLog(note);
        Core::LogError(kKeptCopiesCode, note);
        Shared().copyFolder.Set({});
    }
}

void MFileSystemCDW::EjectOrLoad(bool eject) {
    DiscShared& shared = Shared();
    ForgetBurntFiles();
    if (eject) {
        if (shared.hw == 1) {
            DiscClock::Sleep(10000);
            DiscService::RestartService();
            shared.pendingReopenDrive.Set(DriveName());
            DiscClock::Sleep(10000);
        }
        DiscService::CdAction("ejectmedia", "drive=" + DriveName());
        return;
    }
    DiscService::CdAction("loadmedia", "drive=" + DriveName());
    if (shared.hw == 1) {
        shared.hw = 0;
        shared.he = 0;
    }
}

std::string MFileSystemCDW::Status() {
    DiscShared& shared = Shared();
    const uint32_t elapsed = DiscClock::Tick() - startTick_;
    int percent = 0;
    if (shared.deferredErase || shared.backgroundRunning == 1) {
        percent = DiscProgress::QuickPercent(elapsed);
        WriteDiscLog("quick progress is " + std::to_string(percent));
    } else {
        if (statusText_.find("Eras") != std::string::npos) percent = DiscProgress::ErasePercent(elapsed);
        if (statusText_.find("Writ") != std::string::npos) percent = DiscProgress::WritePercent(elapsed, stagedSize_);
        percent = std::clamp(percent, 0, 99);
        if (AnswerNumber(DiscService::CdAction("progress", "")) == 100) percent = 100;
        if (percent == 100) {
            DiscClock::Sleep(1000);
            if (lastProgress_ != 100) {
                // The first time the end is seen: close the session, restart
                // the service, and reload and reopen the drive.
                DiscService::CdAction("close", "");
                DiscClock::Sleep(5000);
                DiscService::RestartService();
                DiscClock::Sleep(5000);
                DiscService::CdAction("loadmedia", "drive=" + DriveName());
                DiscClock::Sleep(5000);
                DiscService::CdAction("open", "drive=" + DriveName());
                // A service that reports 100 without having been handed the
                // session (its files were refused) burnt nothing: the local
                // archive is then all there is, and stays.
                if (statusText_.find("Writ") != std::string::npos && sessionHandedOver_) {
                    burnCompleted_ = true;
                    RemoveCopies();
                }
            }
        }
    }
    lastProgress_ = percent;
    return std::to_string(percent) + ";" + statusText_;
}
