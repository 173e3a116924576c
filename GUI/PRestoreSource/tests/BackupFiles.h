// Backups for the restore-from page's tests, written through the archive file
// system with the calls cwfs makes for "cp" into an archive, here for files at
// the archive's root and below it in one archive, as a backup holds them.
#pragma once

#include "IO/IArchiveFileSystem.h"
#include "IO/IFileSystemHandler.h"

#include <string>
#include <utility>
#include <vector>

namespace RestoreTest {

// Writes the archive file archive (a ".cwa" path): a few files and, unless
// markerless, the marker file of a backup; with a password, encrypted.
inline void MakeBackup(const std::string& archive, const std::string& password = "", bool markerless = false) {
    Core::MReference<IArchiveFileSystem> writer(
        Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString("cwa://")));
    writer->OpenArchive(Core::MPathString(archive.c_str()), "cwo");
    writer->SetCompression(5);
    if (!password.empty()) {
        writer->SetEncryption(5);
        writer->SetPassword(password.c_str());
    }
    std::vector<std::pair<std::string, std::string>> files = {{"docs/report.txt", "the report\n"},
                                                              {"notes.txt", "notes\n"}};
    if (!markerless) files.emplace_back("cw20_a9f8002ac1372211/loc_map.ini", "[locations]\n001=/home/ann\n");
    for (const auto& [path, content] : files) {
        Core::MReference<Core::IByteStream> out = writer->OpenStream(path.c_str(), "cwo");
        out->Write(content.data(), static_cast<int64_t>(content.size()));
        out->Close();
    }
    writer->CloseArchive();
}

}  // namespace RestoreTest
