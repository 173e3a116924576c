/*
 * Stores and reads two small text files in the reserved folder of a backup: which part of a split
 * backup this is, and the location map. Writers build a list, append a NUL and write it to a new
 * file; readers take the text up to the first NUL and parse it. The Parse functions work on text
 * alone, while the Read functions fetch that text from a file system first.
 */
#include "TargetMetadata.h"

#include "ReservedFolder.h"

#include "IO/MStringStreamImpl.h"
#include "Object/Exception.h"
#include "String/StringList.h"

#include <climits>
#include <string>

namespace {

const std::string kSplitInfoPath = std::string(kReservedFolder) + "/info.ini";
const std::string kLocationMapPath = std::string(kReservedFolder) + "/loc_map.ini";

// The file below the folder the file system stands on (its root for an
// archive), since a relative path would name a file below the process's
// working folder on the local file system.
Core::MPathString InFileSystem(const Core::MReference<Core::IFileSystem>& fileSystem, const std::string& path) {
    return fileSystem->GetPath() + Core::MPathString(path.c_str());
}

// The list's text and its NUL, written in full to a new file at path.
void WriteWithNul(const Core::MReference<Core::IFileSystem>& target, const std::string& path, const Core::StringList& list) {
    std::string bytes = list.Text();
    // The NUL marks where the readers stop. The string_view made from the whole string carries its
    // length, so the NUL is written too.
    bytes.push_back('\0');
    Core::MReference<Core::IByteStream> stream = target->OpenStream(InFileSystem(target, path), "cwo");
    Core::MStringStreamImpl(stream).Write(Core::MString(std::string_view(bytes)));
    stream->Close();
}

// One read of at most count bytes, up to the first NUL.
std::string ReadUpToNul(const Core::MReference<Core::IFileSystem>& source, const std::string& path, int count) {
    Core::MReference<Core::IByteStream> stream = source->OpenStream(InFileSystem(source, path), "r");
    const Core::MString text = Core::MStringStreamImpl(stream).Read(count);
    stream->Close();
    return std::string(text.view());
}

}  // namespace

// A last part carries split_last and no next_file; an earlier part carries next_file and no
// split_last. Part 2 of 3, for example, gets split_part=2, continue_file, continue_pos and
// next_file.
void WriteSplitInfo(const Core::MReference<Core::IFileSystem>& target, int part, const Core::MString& continueFile,
                    int64_t continuePos, bool last, const Core::MString& nextFile) {
    Core::StringList info;
    info.SetValue("split_part", std::to_string(part));
    if (last) info.SetValue("split_last", "1");
    info.SetValue("continue_file", continueFile.view());
    info.SetValue("continue_pos", std::to_string(continuePos));
    if (!last) info.SetValue("next_file", nextFile.view());
    WriteWithNul(target, kSplitInfoPath, info);
}

SplitInfo ParseSplitInfo(std::string_view text) {
    // Without a NUL, find answers npos and substr keeps the whole text.
    const Core::StringList info = Core::StringList::FromText(text.substr(0, text.find('\0')));
    auto number = [&](const char* name, int64_t missing) {
        return Core::MString(std::string_view(info.Value(name))).ToIntDef(missing);
    };
    SplitInfo split;
    const int64_t part = number("split_part", 1);
    // The range is checked before narrowing to int, so 3000000000 becomes part 1 and not a wrapped
    // number.
    split.part = part >= INT_MIN && part <= INT_MAX ? static_cast<int>(part) : 1;
    split.last = number("split_last", 0) != 0;
    // Only a later part continues a file begun in the one before, so for part 1 the continue
    // values are not read even when present. A later part without a position gets -1, which stays
    // distinct from position 0.
    if (split.part > 1) {
        split.continueFile = Core::MString(std::string_view(info.Value("continue_file")));
        split.continuePos = number("continue_pos", -1);
    }
    if (!split.last) split.nextFile = Core::MString(std::string_view(info.Value("next_file")));
    return split;
}

SplitInfo ReadSplitInfo(const Core::MReference<Core::IFileSystem>& source) {
    std::string text;
    try {
        text = ReadUpToNul(source, kSplitInfoPath, 65536);
    } catch (const Core::Exception&) {
        // A backup without the file counts as not split and gets the default SplitInfo. A file
        // that is there but cannot be read must not pass for that, so its exception goes on to the
        // caller.
        if (source->Exists(InFileSystem(source, kSplitInfoPath))) throw;
        return SplitInfo{};
    }
    return ParseSplitInfo(text);
}

void WriteLocationMap(const Core::MReference<Core::IFileSystem>& target, const LocationMap& map) {
    WriteWithNul(target, kLocationMapPath, map.Lines());
}

LocationMap ParseLocationMap(std::string_view text, const Core::MPathString& backupRoot) {
    return LocationMap(Core::StringList::FromText(text.substr(0, text.find('\0'))), backupRoot);
}

LocationMap ReadLocationMap(const Core::MReference<Core::IFileSystem>& source) {
    // The source's own path goes along as the backup root, so the map is tied to where the backup
    // stands now.
    return ParseLocationMap(ReadUpToNul(source, kLocationMapPath, Core::MStringStreamImpl::kRefillCount), source->GetPath());
}

bool HoldsLocationMap(const Core::MReference<Core::IFileSystem>& source) {
    return source->Exists(InFileSystem(source, kLocationMapPath));
}
