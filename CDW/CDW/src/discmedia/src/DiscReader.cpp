/*
 * Imports one session of an ISO 9660 medium through libisofs and answers from the imported tree.
 * Each public function clears error, builds a Session on its stack and lets the destructor release
 * the library's objects. After that, a text in error means failure, and no text with no volume
 * means a blank medium. ReadTree and CopyTree visit the nodes through Walk, while FindFile looks
 * its path up directly and translates the file's sections to byte ranges.
 */
#include "DiscReader.h"

#include <libisofs/libisofs.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace DiscMedia {
namespace {

constexpr off_t kBlockSize = 2048;
constexpr size_t kCopyPiece = 1 << 20;

// Threads may make their first calls at the same time: call_once lets one of them set up the
// library while the others wait until it is done.
void InitOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        iso_init();
        // Messages stay in the library's queue; nothing is printed.
        iso_set_msgs_severities(const_cast<char*>("NEVER"), const_cast<char*>("NEVER"), const_cast<char*>(""));
    });
}

std::string IsoText(const char* doing, int code) {
    const char* text = iso_error_to_msg(code);
    return std::string(doing) + ": " + (text == nullptr ? std::to_string(code) : text);
}

// Whether the medium holds a primary volume descriptor where the session
// starts; an unreadable file is not blank (the import then fails and says why).
bool HoldsVolume(const std::string& devicePath, uint32_t startBlock) {
    const int fd = ::open(devicePath.c_str(), O_RDONLY | O_CLOEXEC);
    // Only a missing file counts as blank here. After another error, such as a refused permission,
    // the answer is true, so that the import runs and reports it.
    if (fd < 0) return errno != ENOENT;
    char signature[6] = {};
    // ISO 9660 leaves the first 16 blocks of a volume to the system, so the descriptor is in block
    // 16 of the session: byte 32768 for start block 0, byte 2080768 for start block 1000. The cast
    // comes before the sum so that it is not done in 32 bits.
    const ssize_t got = ::pread(fd, signature, sizeof signature, (static_cast<off_t>(startBlock) + 16) * kBlockSize);
    ::close(fd);
    // Byte 0 is the descriptor's type, so the identifier is compared from byte 1. An empty or very
    // short image gives fewer than six bytes and counts as blank.
    return got == static_cast<ssize_t>(sizeof signature) && std::memcmp(signature + 1, "CD001", 5) == 0;
}

// The imported session; empty when blank or failed.
class Session {
public:
    // Ends in one of three states: blank (error untouched, no volume), failed (error set, no
    // volume) or loaded. Callers pass an empty error, as they tell the first two apart by it.
    Session(const std::string& devicePath, uint32_t startBlock, std::string& error) {
        InitOnce();
        if (!HoldsVolume(devicePath, startBlock)) return;
        int result = iso_data_source_new_from_file(devicePath.c_str(), &source_);
        if (result < 0) {
            // Keeps the destructor from releasing a source that was never made.
            source_ = nullptr;
            error = IsoText(("Unable to open " + devicePath).c_str(), result);
            return;
        }
        IsoReadOpts* options = nullptr;
        // The image is only made once the options exist. If that second step fails, the options
        // are freed here, while source_ is left to the destructor.
        if ((result = iso_read_opts_new(&options, 0)) < 0 || (result = iso_image_new("", &image_)) < 0) {
            if (options != nullptr) iso_read_opts_free(options);
            error = IsoText("Unable to read the disc", result);
            return;
        }
        // The same block HoldsVolume looked at, so the check and the import concern the same
        // session.
        iso_read_opts_set_start_block(options, startBlock);
        result = iso_image_import(image_, source_, options, nullptr);
        // Only the import needs the options, so freeing them before the result is tested covers
        // both outcomes.
        iso_read_opts_free(options);
        if (result < 0) {
            iso_image_unref(image_);
            // Set to null because the reference is already given back; the destructor would
            // otherwise give it back twice.
            image_ = nullptr;
            error = IsoText(("Unable to read the session on " + devicePath).c_str(), result);
            return;
        }
        volume_ = true;
    }
    ~Session() {
        // The image goes before the source, since its files are read through that source.
        if (image_ != nullptr) iso_image_unref(image_);
        if (source_ != nullptr) iso_data_source_unref(source_);
    }
    // A copy would release the same two library objects a second time.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool HasVolume() const { return volume_; }
    IsoImage* Image() const { return image_; }

private:
    IsoDataSource* source_ = nullptr;
    IsoImage* image_ = nullptr;
    bool volume_ = false;
};

// Calls visit(node, path) for every node below folder, folders before their
// contents; stops at the first visit answering false.
template <class Visit>
bool Walk(IsoDir* folder, const std::string& prefix, Visit&& visit) {
    IsoDirIter* children = nullptr;
    if (iso_dir_get_children(folder, &children) < 0) return false;
    bool going = true;
    IsoNode* node = nullptr;
    // A refused visit ends the loop through the flag rather than a return, so that the iterator is
    // still freed below.
    while (going && iso_dir_iter_next(children, &node) == 1) {
        const std::string path = prefix + iso_node_get_name(node);
        going = visit(node, path);
        // Paths grow by one name per level: "a" is visited first, then its child as "a/b". The top
        // level starts with an empty prefix, which is why no path has a leading "/".
        if (going && iso_node_get_type(node) == LIBISO_DIR) going = Walk(reinterpret_cast<IsoDir*>(node), path + "/", visit);
    }
    iso_dir_iter_free(children);
    return going;
}

bool CopyFile(IsoFile* file, const std::string& target, std::string& error) {
    // The stream belongs to the file node, so it is opened and closed here but not released.
    IsoStream* stream = iso_file_get_stream(file);
    int result = iso_stream_open(stream);
    if (result < 0) {
        error = IsoText(("Unable to read " + target).c_str(), result);
        return false;
    }
    // Opened only after the source stream, so a file that cannot be read does not empty an
    // existing target.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "Unable to create " + target + ": " + std::strerror(errno);
        iso_stream_close(stream);
        return false;
    }
    std::vector<char> buffer(kCopyPiece);
    bool ok = true;
    while (ok) {
        // Gives the number of bytes read, 0 at the end and a negative code on failure. A piece of
        // 1 MiB fits well within an int.
        result = iso_stream_read(stream, buffer.data(), buffer.size());
        if (result == 0) break;
        if (result < 0) {
            error = IsoText(("Unable to read " + target).c_str(), result);
            ok = false;
            break;
        }
        // A write may take only part of the piece. If 4096 of 1048576 bytes are taken, the next
        // write starts at byte 4096 with 1044480 left.
        for (ssize_t done = 0; ok && done < result;) {
            const ssize_t wrote = ::write(fd, buffer.data() + done, static_cast<size_t>(result - done));
            // A signal came before any byte was written, so the same write is tried again.
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) {
                // A write of 0 bytes sets no errno, so a full device is reported in its place.
                error = "Unable to write " + target + ": " + std::strerror(wrote < 0 ? errno : ENOSPC);
                ok = false;
            } else {
                done += wrote;
            }
        }
    }
    iso_stream_close(stream);
    // close() may be the first to report a failed write, so its result counts too. It stands first
    // in the condition so that it runs even after a failure, and testing ok keeps the earlier
    // error text.
    if (::close(fd) != 0 && ok) {
        error = "Unable to write " + target + ": " + std::strerror(errno);
        ok = false;
    }
    return ok;
}

bool MakeFolder(const std::string& path, std::string& error) {
    // An existing folder is accepted and keeps its mode and contents, so copying into the same
    // target again works.
    if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return true;
    error = "Unable to create " + path + ": " + std::strerror(errno);
    return false;
}

}  // namespace

bool ReadTree(const std::string& devicePath, uint32_t startBlock, DiscTree& tree, std::string& error) {
    // Drops what the caller's tree held before and leaves blank true, which is the right answer
    // for the early return on a medium without a volume.
    tree = DiscTree{};
    error.clear();
    const Session session(devicePath, startBlock, error);
    if (!error.empty()) return false;
    if (!session.HasVolume()) return true;
    tree.blank = false;
    if (const char* id = iso_image_get_volume_id(session.Image())) tree.volumeId = id;
    Walk(iso_image_get_root(session.Image()), "", [&](IsoNode* node, const std::string& path) {
        const bool folder = iso_node_get_type(node) == LIBISO_DIR;
        const bool file = iso_node_get_type(node) == LIBISO_FILE;
        // Links and special files are left out of the list, but the visit still answers true so
        // that the walk goes on past them.
        if (folder || file)
            tree.entries.push_back({path, folder, file ? static_cast<int64_t>(iso_file_get_size(reinterpret_cast<IsoFile*>(node))) : 0});
        return true;
    });
    return true;
}

bool FindFile(const std::string& devicePath, uint32_t startBlock, const std::string& path, DiscFile& file, std::string& error) {
    file = DiscFile{};
    error.clear();
    const Session session(devicePath, startBlock, error);
    if (!error.empty() || !session.HasVolume()) return false;
    IsoNode* node = nullptr;
    const std::string absolute = "/" + path;
    // The lookup gives 1 when the path leads to a node. A folder is refused by its type, and error
    // stays empty, which tells the caller that there is no such file.
    if (iso_tree_path_to_node(session.Image(), absolute.c_str(), &node) != 1 || iso_node_get_type(node) != LIBISO_FILE) return false;
    IsoFile* found = reinterpret_cast<IsoFile*>(node);
    int count = 0;
    struct iso_file_section* sections = nullptr;
    // Gives an array that this function must free. A file can lie in several sections, so the loop
    // below lists them all in order.
    const int result = iso_file_get_old_image_sections(found, &count, &sections, 0);
    if (result < 0) {
        error = IsoText(("Unable to locate " + path + " on " + devicePath).c_str(), result);
        return false;
    }
    file.size = static_cast<int64_t>(iso_file_get_size(found));
    int64_t listed = 0;
    for (int i = 0; i < count && listed < file.size; ++i) {
        // Sections may hold more than the file, so each is cut to what is left. For a file of 5000
        // bytes in sections of 4096 and 2048, the extents are 4096 and 904 bytes.
        const int64_t size = std::min<int64_t>(sections[i].size, file.size - listed);
        file.extents.push_back({static_cast<int64_t>(sections[i].block) * kBlockSize, size});
        listed += size;
    }
    std::free(sections);
    // Refuses a file whose sections end too early, so that a reader of the extents does not get a
    // short file. An empty file passes with no extents, as both values are 0.
    if (listed != file.size) {
        error = "Unable to locate " + path + " on " + devicePath + ": its sections hold less than its size";
        return false;
    }
    return true;
}

bool CopyTree(const std::string& devicePath, uint32_t startBlock, const std::string& targetFolder, std::string& error) {
    error.clear();
    const Session session(devicePath, startBlock, error);
    // A failed import leaves no new folder behind, while a blank medium still gets its target
    // folder.
    if (!error.empty() || !MakeFolder(targetFolder, error)) return false;
    if (!session.HasVolume()) return true;
    const std::string root = targetFolder.ends_with('/') ? targetFolder : targetFolder + "/";
    return Walk(iso_image_get_root(session.Image()), "", [&](IsoNode* node, const std::string& path) {
        switch (iso_node_get_type(node)) {
            // Walk visits a folder before its contents, so the parent is there by the time a file
            // in it is created.
            case LIBISO_DIR: return MakeFolder(root + path, error);
            case LIBISO_FILE: return CopyFile(reinterpret_cast<IsoFile*>(node), root + path, error);
            default: return true;  // links and special files carry no data to keep
        }
    }) && error.empty();
}

}  // namespace DiscMedia
