/*
 * Lists one registry key from a snapshot and an index into it, while streams, existence checks and
 * deletions work directly on a path. Open splits the path into root and subkey, checks the key and
 * has First fill the snapshot; the getters then read the entry at the index and answer an empty or
 * zero value when there is none. Opening a stream uses the open listing only to complete a bare
 * name, and leaves the reading and writing to MRegistryValueStream.
 */
#include "MFileSystemRegistry.h"

#include "MRegistryValueStream.h"

#include "IO/OpenMode.h"
#include "Object/Exception.h"

namespace {

constexpr int kSkippedNameCode = 55847120;
constexpr int kNoStreamCode = 91620735;

bool Addressable(const std::string& name) { return name.find_first_of("/\\") == std::string::npos; }

}  // namespace

MFileSystemRegistry::MFileSystemRegistry() : path_("") { SetName("MFileSystemRegistry"); }

MFileSystemRegistry::~MFileSystemRegistry() = default;

int MFileSystemRegistry::Open(const Core::MPathString& path, const Core::MString& /*mode*/) {
    Close();
    // Set before the check, so after a -1 GetPath still names the key that was tried, if its root
    // is known, while First answers false.
    path_ = path;
    place_ = DissectPath(path);
    if (!place_.root || !place_.root->KeyExists(place_.subkey)) return -1;
    open_ = true;
    // Places the listing on its first entry, so the getters work without a call to First. The
    // result is dropped because a key without entries still opens with 0.
    First();
    return 0;
}

// The path and the place stay, so GetPath and a stream opened by a bare name still refer to the
// key last opened.
void MFileSystemRegistry::Close() {
    open_ = false;
    entries_.clear();
    index_ = 0;
}

bool MFileSystemRegistry::First() {
    entries_.clear();
    index_ = 0;
    if (!open_) return false;
    const std::optional<Core::Platform::RegistryKeyContent> content = place_.root->ReadKey(place_.subkey);
    // The key can have been removed since Open; the listing is then empty.
    if (!content) return false;
    const auto skip = [&](const std::string& name) {
        if (Addressable(name)) return false;
        Core::LogError(kSkippedNameCode, "Skipped a registry name that no path can address: " +
                                             std::string(GetPath().view()) + " holds \"" + name + "\"");
        return true;
    };
    for (const std::string& key : content->subKeys)
        if (!skip(key)) entries_.push_back({key, kKeyType, 0});
    for (const auto& [name, value] : content->values)
        if (!skip(name)) entries_.push_back({name, value.type, static_cast<int64_t>(value.data.size())});
    return !entries_.empty();
}

// The index stops one past the last entry: with three entries it goes from 0 to 3 and stays there,
// so further calls keep answering false.
bool MFileSystemRegistry::Next() {
    if (Current() == nullptr) return false;
    ++index_;
    return Current() != nullptr;
}

Core::MString MFileSystemRegistry::GetName() {
    const Entry* entry = Current();
    return entry ? Core::MString(std::string_view(entry->name)) : Core::MString("");
}

Core::MPathString MFileSystemRegistry::GetPath() {
    if (!place_.root) return Core::MPathString("");
    const std::string name = place_.root->Name();
    return Core::MPathString(place_.subkey.empty() ? name.c_str() : (name + "/" + place_.subkey).c_str());
}

bool MFileSystemRegistry::Exists(const Core::MPathString& path) {
    const RegistryPath place = DissectPath(path);
    if (!place.root) return false;
    // A key and a value may share a path; the key is looked up first here, whereas Delete tries
    // the value first.
    if (place.root->KeyExists(place.subkey)) return true;
    const auto parts = place.ValueParts();
    return parts && place.root->GetValue(parts->first, parts->second).has_value();
}

int64_t MFileSystemRegistry::GetSize() {
    const Entry* entry = Current();
    return entry ? entry->size : 0;
}

void MFileSystemRegistry::GetTimes(Core::MFileTime& creation, Core::MFileTime& lastAccess,
                                   Core::MFileTime& lastWrite) {
    creation = lastAccess = lastWrite = Core::MFileTime();
}

Core::MString MFileSystemRegistry::GetAttrib() {
    const Entry* entry = Current();
    return entry ? Core::MString(AttribLetter(entry->type)) : Core::MString("");
}

Core::MReference<Core::IByteStream> MFileSystemRegistry::OpenStream(const Core::MPathString& path,
                                                                    const Core::MString& mode) {
    // Pos counts from 1 and answers 0 when nothing is found, so this asks whether the path holds a
    // "/" after all.
    const Core::MPathString full = path.Pos('/') > 0 ? path : path_ + path;
    RegistryPath place = DissectPath(full);
    // For "cwo-d" the open letters are "cwo" and the type set is "d"; without a "-" the whole mode
    // is open letters.
    Core::MString openLetters = mode.Pos('-') > 0 ? mode.Left(Core::MString("-")) : mode;
    Core::MString typeSet = mode.Pos('-') > 0 ? mode.Right(Core::MString("-")) : Core::MString("");
    if (Core::OpenMode(openLetters).CreatesFolder()) {
        // The key itself, created or opened.
        openLetters = "o";
        typeSet = "d";
    }
    Core::MString valueName("");
    // Without "d" the last part of the path is the value's name and the rest its key. A path with
    // no such parts leaves the subkey empty, which init refuses with a failure of its own.
    if (typeSet.Pos('d') == 0) {
        const auto parts = place.ValueParts();
        place.subkey = parts ? parts->first : std::string();
        if (parts) valueName = Core::MString(std::string_view(parts->second));
    }
    if (typeSet.Length() == 0) typeSet = kDefaultTypeSet;
    Core::MReference<MRegistryValueStream> stream(new MRegistryValueStream);
    // A non-zero answer, such as for reading a value that is missing, becomes a failure here, so
    // the caller never gets a stream that was not set up.
    if (stream->init(place.root, Core::MString(std::string_view(place.subkey)), openLetters, typeSet, valueName) != 0)
        Core::Raise(kNoStreamCode, "Unable to open registry value " + std::string(full.view()) + " with mode " +
                                       std::string(mode.view()));
    return Core::MReference<Core::IByteStream>(stream);
}

int MFileSystemRegistry::Delete(const Core::MPathString& path) {
    RegistryPath place = DissectPath(path);
    if (!place.root || place.subkey.empty()) return -1;
    // If a value and a key share the path, the first call removes the value and a second one the
    // key.
    if (const auto parts = place.ValueParts(); parts && place.root->DeleteValue(parts->first, parts->second)) return 0;
    return place.root->DeleteKey(place.subkey) ? 0 : -1;
}
