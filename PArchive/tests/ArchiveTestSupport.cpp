/*
 * Writes and reads whole archives in memory through MFileSystemCWA, and provides the objects that
 * the archive takes from the process registry. WriteArchive turns a Tree into bytes,
 * OpenForReading opens them again, and ReadEntry and ListFiles bring contents and sizes back for
 * comparison. PromptStub and ProgressRecorder note how they are used; tests put them into the
 * registry, and ResetArchiveRegistry takes them out. A static initialiser isolates the registry
 * before the tests run.
 */
#include "ArchiveTestSupport.h"

#include <cctype>

#include "IsolatedRegistry.h"
#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"
#include "TestData.h"
#include "fs/ArchiveRegistry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

namespace ArchiveTest {

namespace {

// The registry of this process and of the programs it starts lives in a
// folder of its own, before anything asks for it.
const bool isolated = (CoreTest::IsolateProcessRegistryInTemp(), true);

}  // namespace

// The key is recorded first, so the number of keys is the number of this question, counted from 1.
// With two answers the third question gives min(3, 2) - 1 = 1, the last answer again. The check
// for no answers must come before the subtraction, which would wrap around at 0.
Core::MString PromptStub::GetValue(const Core::MString& key) {
    keys.emplace_back(key.view());
    if (answers_.empty()) return Core::MString("");
    const size_t at = std::min(keys.size(), answers_.size()) - 1;
    return Core::MString(std::string_view(answers_[at]));
}

// The caller and the registry share one object, so the keys asked during a test can be read from
// the reference returned.
Core::MReference<PromptStub> RegisterPrompt(const char* name, std::vector<std::string> answers) {
    Core::MReference<PromptStub> prompt(new PromptStub(std::move(answers)));
    Core::GetObjectRegistry()->Set(name, prompt);
    return prompt;
}

void SetSetting(const Core::MString& name, const Core::MString& value) { Core::GetObjectRegistry()->SetString(name, value); }

// Objects are replaced by null references and settings by empty texts. This also drops a
// ProgressRecorder, so a test that wants one must register it after the reset.
void ResetArchiveRegistry() {
    const Core::MReference<Core::IObjectRegistry> registry = Core::GetObjectRegistry();
    for (const char* name : {Core::RegistryNames::kRestorePwd, Core::RegistryNames::kRestorePwd2,
                             Core::RegistryNames::kProgressHandler})
        registry->Set(name, Core::MReference<Core::IObject>());
    for (const Core::MString& setting : {ArchiveNames::kRescuePasswordSetting, ArchiveNames::kRescueSuffixSetting,
                                ArchiveNames::kValuesPasswordSetting})
        registry->SetString(setting, "");
}

namespace {

// Keeps its counts in the recorder, so they add up over all actions of one recorder. It holds a
// plain reference: the recorder must outlive its actions.
class RecordedAction : public Core::IProgressAction {
public:
    explicit RecordedAction(ProgressRecorder& owner) : owner_(owner) {}
    void SetProgress(int) override { ++owner_.reports; }
    // A cancelAfter of 0 cancels from the start, 3 from the third report on.
    bool IsCancelled() override { return owner_.cancelAfter >= 0 && owner_.reports >= owner_.cancelAfter; }

private:
    ProgressRecorder& owner_;
};

}  // namespace

Core::MReference<Core::IProgressAction> ProgressRecorder::StartAction(const Core::MString& title) {
    started.emplace_back(title.view());
    return Core::MReference<Core::IProgressAction>(new RecordedAction(*this));
}

// Counts without looking at which action ended; compare it with the size of started to see whether
// all were closed.
void ProgressRecorder::EndAction(Core::MReference<Core::IProgressAction>) { ++ended; }

Core::MReference<MFileSystemCWA> NewArchiveFileSystem() { return Core::MReference<MFileSystemCWA>(new MFileSystemCWA); }

void WriteArchive(const std::shared_ptr<Bytes>& bytes, const Tree& tree, const ArchiveSettings& settings,
                  size_t pieceSize) {
    Core::MReference<MFileSystemCWA> archive = NewArchiveFileSystem();
    archive->OpenArchive(MemoryStream(bytes), Core::MString("cwo"));
    // The settings are made after the open and before the first entry, so they hold for the whole
    // tree.
    archive->SetCompression(settings.compression);
    archive->SetEncryption(settings.encryption);
    archive->SetPassword(Core::MString(std::string_view(settings.password)));
    for (const auto& [path, content] : tree) {
        Core::MReference<Core::IByteStream> entry =
            archive->OpenStream(Core::MPathString(Core::MString(std::string_view(path))), Core::MString("cwo"));
        size_t at = 0;
        // Write may take fewer bytes than offered, so the position moves by what was taken. Empty
        // content skips the loop, but its entry is still opened and closed and so exists in the
        // archive.
        while (at < content.size()) {
            const int64_t n = std::min(pieceSize, content.size() - at);
            const int64_t taken = entry->Write(reinterpret_cast<const char*>(content.data() + at), n);
            // Without this check a write that takes nothing would repeat for ever. On failure it
            // leaves only this function, with the archive not closed.
            ASSERT_GT(taken, 0);
            at += size_t(taken);
        }
        entry->Close();
    }
    archive->CloseArchive();
}

Core::MReference<MFileSystemCWA> OpenForReading(const std::shared_ptr<Bytes>& bytes) {
    Core::MReference<MFileSystemCWA> archive = NewArchiveFileSystem();
    archive->OpenArchive(MemoryStream(bytes), Core::MString("r"));
    return archive;
}

Bytes ReadEntry(MFileSystemCWA& archive, const std::string& path, size_t pieceSize) {
    Core::MReference<Core::IByteStream> entry =
        archive.OpenStream(Core::MPathString(Core::MString(std::string_view(path))), Core::MString("r"));
    Bytes content;
    std::vector<char> piece(pieceSize);
    for (;;) {
        const int64_t n = entry->Read(piece.data(), int64_t(piece.size()));
        content.insert(content.end(), piece.begin(), piece.begin() + n);
        // A read shorter than the buffer is taken as the end. An entry of 14000 bytes read in
        // pieces of 7000 needs a third read, which gives 0.
        if (n < int64_t(piece.size())) break;
    }
    return content;
}

std::map<std::string, int64_t> ListFiles(MFileSystemCWA& archive, const std::string& folder) {
    std::map<std::string, int64_t> files;
    std::vector<std::string> folders;
    archive.Open(Core::MPathString(Core::MString(std::string_view(folder))), Core::MString(""));
    for (bool more = archive.First(); more; more = archive.Next()) {
        const std::string name(archive.GetName().view());
        const std::string path = folder.empty() ? name : folder + "/" + name;
        if (archive.GetAttrib() == Core::MString("d"))
            folders.push_back(path);
        else
            files[path] = archive.GetSize();
    }
    // Subfolders wait until the walk is over, because each call opens another folder on the same
    // archive and would disturb a walk in progress.
    for (const std::string& sub : folders) files.merge(ListFiles(archive, sub));
    archive.Open(Core::MPathString(Core::MString(std::string_view(folder))), Core::MString(""));
    return files;
}

Tree MixedTree() {
    Tree tree;
    tree.emplace_back("empty.txt", Bytes{});
    tree.emplace_back("big/large.bin", CodecTest::Random(4200000, 3));
    tree.emplace_back("big/text.log", CodecTest::TextLike(2 * 1048576 + 7, 4));
    // Sizes run from 0 up and wrap below 5000: f135 has 4995 bytes, f136 has 5032 - 5000 = 32.
    for (int i = 0; i < 300; ++i)
        tree.emplace_back("small/f" + std::to_string(i) + ".txt", CodecTest::TextLike(size_t(i * 37 % 5000), uint32_t(i)));
    tree.emplace_back("names/with blanks and  two.txt", CodecTest::TextLike(1000, 5));
    // UTF-8 letters followed by two bytes that are not valid UTF-8: names have to survive as
    // bytes, not as text.
    tree.emplace_back("names/\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xff\x80.dat", CodecTest::Random(777, 6));
    tree.emplace_back("names/Report.txt", CodecTest::TextLike(500, 7));
    tree.emplace_back("names/report.txt", CodecTest::TextLike(600, 8));
    return tree;
}

// GoogleTest does not accept blanks or punctuation in case names. Different texts can give the
// same name, so the caller must keep them apart, as the path cases do with their index.
std::string TestName(std::string_view text) {
    std::string name;
    for (const char c : text)
        if (std::isalnum(static_cast<unsigned char>(c))) name.push_back(c);
    return name;
}

std::string LevelName(const std::tuple<int, bool>& levelAndEncryption) {
    return "Level" + std::to_string(std::get<0>(levelAndEncryption)) +
           (std::get<1>(levelAndEncryption) ? "Encrypted" : "Plain");
}

}  // namespace ArchiveTest
