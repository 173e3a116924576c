/*
 * Shows a tree of help nodes as a file system by moving a position through it. Open walks down
 * from the top and records the node reached, the map that holds it and an iterator into that map.
 * First moves map and iterator to the node's children, Next advances the iterator, and GetName and
 * GetValue read the entry it stands on. The flag entry_ tells whether the iterator may be
 * dereferenced, so each method that moves it must keep the flag in step. The tree must not change
 * while objects hold iterators into it.
 */
#include "MFSHelp.h"

#include "IO/IFileSystemHandler.h"
#include "IO/MURLString.h"
#include "Object/Exception.h"

#include <cerrno>
#include <exception>
#include <mutex>
#include <string>

namespace {

// kNoStreamCode and kNotImplementedCode are raised directly; the others are handed to the Guarded
// call around a body.
constexpr int kConstructorCode = 84860274;
constexpr int kOpenCode = 22437252;
constexpr int kFirstCode = 59992914;
constexpr int kNextCode = 94558298;
constexpr int kGetNameCode = 47318543;
constexpr int kOpenStreamCode = 57358957;
constexpr int kNoStreamCode = 64426250;
constexpr int kExistsAbsoluteCode = 64464182;
constexpr int kExistsCode = 52045762;
constexpr int kDeleteCode = 44343724;
constexpr int kNotImplementedCode = 81559729;

constexpr int64_t kPiece = 65536;

std::string ReadHelpFile() {
    Core::MReference<Core::IFileSystem> folder =
        Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString(Core::GetAppPath()));
    Core::MReference<Core::IByteStream> in = folder->OpenStream(Core::MPathString("help.xml"), Core::MString("r"));
    std::string text;
    std::string piece(kPiece, '\0');
    // Only the bytes just read are appended, because a short read leaves older data in the rest of
    // the buffer. In full pieces, 70000 bytes arrive as 65536 and then 4464.
    for (int64_t got; (got = in->Read(piece.data(), kPiece)) > 0;) text.append(piece, 0, static_cast<size_t>(got));
    in->Close();
    return text;
}

// The process's tree. Only the first call reads the file; when that fails,
// it raises, and later calls see what was read before the failure.
const HelpNode& SharedTree() {
    static std::once_flag once;
    static HelpNode* top = nullptr;
    // An exception that left call_once would keep the flag unset, and the next call would read the
    // file again into a new node. It is therefore carried out in this local variable, which only
    // the call that did the reading finds filled.
    std::exception_ptr failure;
    std::call_once(once, [&] {
        top = new HelpNode;  // never freed: objects may point into it until the process ends
        try {
            ReadHelpText(ReadHelpFile(), *top);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (failure) std::rethrow_exception(failure);
    return *top;
}

}  // namespace

// The tree is fetched while the argument is evaluated, so a failed read raises before any member
// is set.
MFSHelp::MFSHelp() : MFSHelp(*Core::Guarded(kConstructorCode, [] { return &SharedTree(); })) {}

MFSHelp::MFSHelp(const HelpNode& tree) : tree_(tree), path_("") { SetName("MFSHelp"); }

MFSHelp::~MFSHelp() = default;

Core::MString MFSHelp::GetValue(const Core::MString& key) {
    // Without an entry the iterator is unset or at the end of its map and must not be
    // dereferenced.
    if (!entry_) return Core::MString("");
    const auto& properties = position_->second->properties;
    const auto found = properties.find(key.LowerCase());
    return found == properties.end() ? Core::MString("") : found->second;
}

int MFSHelp::Open(const Core::MPathString& path, const Core::MString& /*mode*/) {
    return Core::Guarded(kOpenCode, [&] {
        // "backup/files" becomes the levels root, backup and files. The full path is kept even
        // when the walk fails, and GetPath and Exists go on working from it.
        path_ = path.Length() == 0 ? Core::MPathString("root") : Core::MPathString("root") + path;
        entry_ = false;
        const HelpNode* at = &tree_;
        for (int level = 0; level < path_.GetDepth(); ++level) {
            const auto found = at->children.find(path_.GetLevel(level).LowerCase());
            if (found == at->children.end()) {
                node_ = nullptr;
                return 0;
            }
            // Map and iterator change together because Next compares the iterator with this map's
            // end. A Next straight after Open thus steps to the opened node's next sibling.
            listed_ = &at->children;
            position_ = found;
            entry_ = true;
            at = found->second.get();
        }
        node_ = at;
        return 1;
    });
}

// The position stays: a listing goes on after Close.
void MFSHelp::Close() {}

bool MFSHelp::First() {
    return Core::Guarded(kFirstCode, [&] {
        if (node_ == nullptr) return false;
        // node_ itself stays, so First can restart the listing at will. A node without children
        // leaves no current entry, and GetName then answers empty.
        listed_ = &node_->children;
        position_ = listed_->begin();
        entry_ = position_ != listed_->end();
        return entry_;
    });
}

bool MFSHelp::Next() {
    return Core::Guarded(kNextCode, [&] {
        // Once the end is reached this keeps further calls from stepping past it; they go on
        // answering false.
        if (!entry_) return false;
        ++position_;
        entry_ = position_ != listed_->end();
        return entry_;
    });
}

Core::MString MFSHelp::GetName() {
    return Core::Guarded(kGetNameCode, [&] { return entry_ ? position_->second->name : Core::MString(""); });
}

Core::MPathString MFSHelp::GetPath() {
    const Core::MString rootFolder("root/");
    // A bare "root" has no slash behind it, does not match, and gives the empty path.
    if (path_.Pos(rootFolder) == 1) return Core::MPathString(path_.Right(rootFolder.Length()));
    return Core::MPathString("");
}

bool MFSHelp::ExistsAbsolute(const Core::MPathString& path) {
    return Core::Guarded(kExistsAbsoluteCode, [&] {
        const Core::MPathString full = path.Length() == 0 ? Core::MPathString("root") : Core::MPathString("root") + path;
        const HelpNode* at = &tree_;
        // The walk uses a pointer of its own, so asking does not disturb the current position. The
        // null test comes first because a missing level ends the walk.
        for (int level = 0; at != nullptr && level < full.GetDepth(); ++level) at = at->Child(full.GetLevel(level));
        return at != nullptr;
    });
}

bool MFSHelp::Exists(const Core::MPathString& path) {
    // With "backup" open, "files" is looked for directly below root first and then inside backup.
    return Core::Guarded(kExistsCode, [&] { return ExistsAbsolute(path) || ExistsAbsolute(GetPath() + path); });
}

int64_t MFSHelp::GetSize() { return 0; }

void MFSHelp::GetTimes(Core::MFileTime& /*creation*/, Core::MFileTime& /*lastAccess*/, Core::MFileTime& /*lastWrite*/) {}

Core::MString MFSHelp::GetAttrib() { return Core::MString("d"); }

Core::MReference<Core::IByteStream> MFSHelp::OpenStream(const Core::MPathString& /*path*/, const Core::MString& /*mode*/) {
    // The return type is spelled out because a body that only raises would otherwise be deduced as
    // void; Delete does the same.
    return Core::Guarded(kOpenStreamCode, []() -> Core::MReference<Core::IByteStream> {
        Core::RaiseWithSystemText(kNoStreamCode, "OpenStream help failed", errno);
    });
}

int MFSHelp::Delete(const Core::MPathString& /*path*/) {
    return Core::Guarded(kDeleteCode,
                         []() -> int { Core::RaiseWithSystemText(kNotImplementedCode, "Not implemented", errno); });
}
