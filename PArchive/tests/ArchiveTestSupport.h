// What the archive tests share: an in-memory file, a password prompt and a
// progress handler that record their use, and archives written and read
// through the archive file system.
#pragma once

#include "FailureText.h"
#include "MemoryFile.h"
#include "Object/MReference.h"
#include "Progress/IProgressHandler.h"
#include "String/MString.h"
#include "fs/MFileSystemCWA.h"

#include <cstdint>
#include <functional>
#include <map>
#include <tuple>
#include <string_view>
#include <memory>
#include <string>
#include <vector>

namespace ArchiveTest {

// A password prompt: GetValue answers the texts of answers in turn (the last
// one again once they run out) and counts the questions.
class PromptStub : public Core::IObject {
public:
    explicit PromptStub(std::vector<std::string> answers) : answers_(std::move(answers)) {}
    Core::MString GetValue(const Core::MString& key) override;

    std::vector<std::string> keys;  // the keys asked, in order

private:
    std::vector<std::string> answers_;
};

// Registers a prompt under name and answers it; the registry holds it.
Core::MReference<PromptStub> RegisterPrompt(const char* name, std::vector<std::string> answers);

// Sets a setting (a "config/" name) of the test process's registry.
void SetSetting(const Core::MString& name, const Core::MString& value);

// Empties what the archive reads from the registry: prompts, progress
// handler and settings. The test process's registry lives in a folder of its
// own, made when the tests start and removed when they end.
void ResetArchiveRegistry();

// A progress handler that records the titles of the actions it starts and
// whether they ended; its actions report cancellation once cancelAfter
// progress reports have come (never for a negative value).
class ProgressRecorder : public Core::IProgressHandler {
public:
    Core::MReference<Core::IProgressAction> StartAction(const Core::MString& title) override;
    void EndAction(Core::MReference<Core::IProgressAction> action) override;

    std::vector<std::string> started;
    int ended = 0;
    int reports = 0;
    int cancelAfter = -1;
};

// Settings of an archive written by WriteArchive.
struct ArchiveSettings {
    int compression = 5;
    int encryption = 0;
    std::string password;
};

// Entry paths and their contents, in the order they are written.
using Tree = std::vector<std::pair<std::string, Bytes>>;

// A new archive file system object.
Core::MReference<MFileSystemCWA> NewArchiveFileSystem();

// Writes tree into a new archive in bytes; each entry in writes of
// pieceSize bytes.
void WriteArchive(const std::shared_ptr<Bytes>& bytes, const Tree& tree, const ArchiveSettings& settings = {},
                  size_t pieceSize = 10000);

// Opens the archive in bytes for reading.
Core::MReference<MFileSystemCWA> OpenForReading(const std::shared_ptr<Bytes>& bytes);

// The whole content of the entry at path, read in pieces of pieceSize bytes.
Bytes ReadEntry(MFileSystemCWA& archive, const std::string& path, size_t pieceSize = 7000);

// Every file below the folder as path -> size, by walking the folders; the
// walk's folder is folder again afterwards.
std::map<std::string, int64_t> ListFiles(MFileSystemCWA& archive, const std::string& folder = "");

using CoreTest::FailureText;

// A mixed tree: an empty file, a large file, many small ones, names with
// blanks and non-ASCII bytes, and two names that differ only in case.
Tree MixedTree();

// A test name made of the letters and digits of text, for the cases of a
// parameterised suite.
std::string TestName(std::string_view text);
// The name of a case of a suite over (compression level, encrypted).
std::string LevelName(const std::tuple<int, bool>& levelAndEncryption);

}  // namespace ArchiveTest
