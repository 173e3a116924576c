/*
 * Reads and writes a Maildir directly through POSIX calls: it lists subfolders and message files,
 * makes folders and delivers messages. The constructor looks at the root once and settles which of
 * the two layouts applies; listing and making folders rely on that answer, while the folders
 * themselves are read again on each call. A folder is passed around as a MaildirFolder, and the
 * inbox is recognised by the root's path with an empty level. Listing skips what it cannot open,
 * whereas making and delivering raise. Messages and Deliver need only a folder path, no store
 * object.
 */
#include "MaildirStore.h"

#include "ModifiedUtf7.h"

#include "IO/MPathString.h"
#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"
#include "Platform/FileIO.h"
#include "Platform/System.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace Mail {

namespace {

// Deliver raises its own code even when the folder is what could not be made, so the code tells
// which operation failed.
constexpr int kMakeFolderCode = 20663841;
constexpr int kFolderNameCode = 20663842;
constexpr int kDeliverCode = 20663843;

constexpr char kStoreSetting[] = "mail/store";

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// "tmp" is not asked for: reading never touches it, and MakeMaildir supplies it before a delivery.
bool IsMaildir(const std::string& path) { return IsFolder(path + "/cur") && IsFolder(path + "/new"); }

bool IsMaildirPart(std::string_view name) { return name == "cur" || name == "new" || name == "tmp"; }

// The names of the folders directly inside path, "." and ".." left out.
std::vector<std::string> FolderNames(const std::string& path) {
    // A folder that cannot be opened gives an empty list, just like one without subfolders; for
    // the root, Check tells the two apart.
    std::vector<std::string> names;
    DIR* folder = ::opendir(path.c_str());
    if (folder == nullptr) return names;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        // Some file systems report no entry type, and a symbolic link reports only itself, so
        // these two need a stat to learn whether they lead to a folder.
        if (entry->d_type == DT_DIR || ((entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) &&
                                        IsFolder(path + "/" + std::string(name))))
            names.emplace_back(name);
    }
    ::closedir(folder);
    return names;
}

void SortByName(std::vector<MaildirFolder>& folders) {
    std::sort(folders.begin(), folders.end(),
              [](const MaildirFolder& a, const MaildirFolder& b) { return a.name < b.name; });
}

// Makes path a maildir (path, cur, new, tmp; each 0700 when made).
int MakeMaildir(const std::string& path) {
    // The folder itself comes first, since mkdir makes one level only; its parent must exist
    // already. A folder that is already there counts as made, so a repeated call succeeds and
    // fills in missing parts.
    for (const std::string& folder : {path, path + "/cur", path + "/new", path + "/tmp"})
        if (::mkdir(folder.c_str(), 0700) != 0 && !(errno == EEXIST && IsFolder(folder))) return errno;
    return 0;
}

// A file name no other delivery uses: seconds, microseconds, process id and
// a counter, then the host name with "/" and ":" written as octal escapes.
std::string UniqueName() {
    // Atomic, so that two threads delivering within the same microsecond still get different
    // names.
    static std::atomic<uint32_t> deliveries{0};
    struct timeval now {};
    ::gettimeofday(&now, nullptr);
    // Zero-filled and offered one byte short, so the name ends in a zero even when it is cut off.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    std::string hostName;
    // A "/" would split the path, and a ":" could be taken for the start of the ":2," flags that
    // Messages looks for.
    for (const char* c = host; *c != '\0'; ++c) {
        if (*c == '/')
            hostName += "\\057";
        else if (*c == ':')
            hostName += "\\072";
        else
            hostName += *c;
    }
    // Microseconds in six digits, so that file-name order is delivery order.
    char micro[16];
    std::snprintf(micro, sizeof micro, "%06ld", static_cast<long>(now.tv_usec));
    return std::to_string(now.tv_sec) + ".M" + micro + "P" + std::to_string(::getpid()) + "Q" +
           std::to_string(++deliveries) + "." + hostName;
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

}  // namespace

// Trailing slashes go because SubFolders and MakeFolder find the inbox by comparing paths with
// root_; a lone "/" stays.
MaildirStore::MaildirStore(std::string root) : root_(std::move(root)) {
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
    bool plain = false;
    bool dotted = false;
    for (const std::string& name : FolderNames(root_)) {
        if (IsMaildirPart(name)) continue;
        const bool maildir = IsMaildir(root_ + "/" + name);
        if (name.front() == '.' && maildir) dotted = true;
        if (name.front() != '.' && maildir) plain = true;
    }
    nested_ = plain && !dotted;
}

int MaildirStore::Check() const {
    struct stat info {};
    if (::stat(root_.c_str(), &info) != 0) return errno;
    if (!S_ISDIR(info.st_mode)) return ENOTDIR;
    // Reading lists the folder's names and searching reaches the entries inside it, so both rights
    // are needed.
    if (::access(root_.c_str(), R_OK | X_OK) != 0) return errno;
    if (!IsMaildir(root_)) return ENOTDIR;
    return 0;
}

std::vector<MaildirFolder> MaildirStore::TopFolders() const {
    MaildirFolder top;
    top.path = root_;
    return SubFolders(top);
}

std::vector<MaildirFolder> MaildirStore::SubFolders(const MaildirFolder& folder) const {
    std::vector<MaildirFolder> found;
    // In the nested layout the level is empty for every folder, so the path has to be compared as
    // well.
    const bool top = folder.level.empty() && folder.path == root_;
    if (nested_) {
        for (const std::string& name : FolderNames(folder.path)) {
            if (IsMaildirPart(name) || name.front() == '.') continue;
            const std::string path = folder.path + "/" + name;
            if (IsMaildir(path)) found.push_back({name, path, ""});
        }
    } else {
        // Without a level there is no prefix to search for, so such a folder has no subfolders
        // here.
        if (!top && folder.level.empty()) return found;
        // All folders lie side by side in the root, so children are found by prefix: "." at the
        // top, ".Work." inside "Work". The closing dot keeps ".Workshop" out of "Work".
        const std::string prefix = top ? "." : "." + folder.level + ".";
        // The set merges deeper folders into one level: ".Work", ".Work.2024" and ".Work.2025"
        // give a single "Work" at the top. "Work" is listed even when only ".Work.2024" exists.
        std::set<std::string> levels;
        for (const std::string& name : FolderNames(root_)) {
            if (name.size() <= prefix.size() || !name.starts_with(prefix)) continue;
            const std::string rest = name.substr(prefix.size());
            const std::string next = rest.substr(0, rest.find('.'));
            if (!next.empty()) levels.insert(next);
        }
        for (const std::string& next : levels) {
            const std::string level = top ? next : folder.level + "." + next;
            found.push_back({DecodeFolderName(next), root_ + "/." + level, level});
        }
    }
    // The order of the encoded names can differ from that of the decoded ones, so sorting comes
    // last.
    SortByName(found);
    return found;
}

MaildirFolder MaildirStore::MakeFolder(const MaildirFolder& parent, const std::string& name) const {
    const bool top = parent.level.empty() && parent.path == root_;
    // The refused names are those that SubFolders would skip or split: a leading dot or a maildir
    // part when nested, and any dot in the other layout, where "a.b" would become two levels.
    const bool refused = name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
                         (nested_ ? name.front() == '.' || IsMaildirPart(name) : name.find('.') != std::string::npos) ||
                         (!nested_ && !top && parent.level.empty());
    if (refused) Core::Raise(kFolderNameCode, "A mail folder cannot be named \"" + name + "\" in " + root_);
    MaildirFolder made;
    made.name = name;
    if (nested_) {
        made.path = parent.path + "/" + name;
    } else {
        // The parent's level is encoded already, so only the new name is: "2024" inside "Work"
        // gives the level "Work.2024" and the folder ".Work.2024" in the root.
        made.level = (top ? "" : parent.level + ".") + EncodeFolderName(name);
        made.path = root_ + "/." + made.level;
    }
    if (const int error = MakeMaildir(made.path); error != 0)
        Core::RaiseWithSystemText(kMakeFolderCode, "Unable to make the mail folder " + made.path, error);
    // Failing to write the marker is ignored, as the folder already works without it.
    if (!nested_) {
        // Maildir++ marks its folders so that delivery agents know them.
        const int marker = ::open((made.path + "/maildirfolder").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (marker >= 0) ::close(marker);
    }
    return made;
}

std::vector<MessageFile> MaildirStore::Messages(const std::string& folderPath) {
    std::vector<MessageFile> messages;
    for (const char* part : {"cur", "new"}) {
        const std::string path = folderPath + "/" + part;
        DIR* folder = ::opendir(path.c_str());
        if (folder == nullptr) continue;
        const bool fresh = part[0] == 'n';
        while (const dirent* entry = ::readdir(folder)) {
            const std::string_view name = entry->d_name;
            if (name.empty() || name.front() == '.') continue;
            const std::string file = path + "/" + std::string(name);
            // Only regular files count; a symbolic link is passed over unless the file system
            // reports no types, when stat follows it.
            if (entry->d_type != DT_REG) {
                struct stat info {};
                if (entry->d_type != DT_UNKNOWN || ::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
                    continue;
            }
            // Flags are the letters after the last ":2,": "1.host:2,RS" is read, "1.host:2,R" is
            // not. A file in "new" is unread whatever its name says.
            const size_t info = name.rfind(":2,");
            const bool seen = info != std::string_view::npos && name.find('S', info + 3) != std::string_view::npos;
            messages.push_back({file, std::string(name), fresh || !seen});
        }
        ::closedir(folder);
    }
    std::sort(messages.begin(), messages.end(),
              [](const MessageFile& a, const MessageFile& b) { return a.fileName < b.fileName; });
    return messages;
}

std::string MaildirStore::Deliver(const std::string& folderPath, const std::string& source, bool read) {
    if (const int error = MakeMaildir(folderPath); error != 0)
        Core::RaiseWithSystemText(kDeliverCode, "Unable to make the mail folder " + folderPath, error);
    // The source is read whole before anything is created in "tmp", so an unreadable source leaves
    // no staged file.
    std::string content;
    {
        Core::Platform::FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
        if (!in.IsOpen()) Core::RaiseWithSystemText(kDeliverCode, "Unable to read " + source, errno);
        if (const int error = Core::Platform::ReadAll(in.Get(), content); error != 0)
            Core::RaiseWithSystemText(kDeliverCode, "Unable to read " + source, error);
    }
    const std::string unique = UniqueName();
    const std::string staged = folderPath + "/tmp/" + unique;
    const std::string delivered = read ? folderPath + "/cur/" + unique + ":2,S" : folderPath + "/new/" + unique;
    // O_EXCL makes a name that already exists an error instead of overwriting another delivery's
    // file.
    Core::Platform::FileDescriptor out(::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!out.IsOpen()) Core::RaiseWithSystemText(kDeliverCode, "Unable to create " + staged, errno);
    int error = Core::Platform::WriteAll(out.Get(), content);
    // The content is flushed before the rename, so that the final name does not appear ahead of
    // data still waiting to be written.
    if (error == 0 && ::fsync(out.Get()) != 0) error = errno;
    // Close runs in every case, but its error counts only when no earlier step failed, so the
    // first cause is the one reported.
    if (const int closed = out.Close(); error == 0) error = closed;
    if (error == 0 && ::rename(staged.c_str(), delivered.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(staged.c_str());
        Core::RaiseWithSystemText(kDeliverCode, "Unable to deliver a message into " + folderPath, error);
    }
    return delivered;
}

std::string ConfiguredStorePath() {
    const Core::MString setting = Core::GetObjectRegistry()->GetString(
        Core::MString(Core::ConfigKeys::kConfigPrefix) + Core::MString(kStoreSetting));
    std::string path(Core::MPathString(setting).EvalEnv().view());
    // The default is put in before the "~" step because it needs that step too. "~/Maildir" keeps
    // "/Maildir" after the home folder, while "~name" is left as it stands.
    if (path.empty()) path = "~/Maildir";
    if (path == "~" || path.starts_with("~/")) path = HomeFolder() + path.substr(1);
    return path;
}

}  // namespace Mail
