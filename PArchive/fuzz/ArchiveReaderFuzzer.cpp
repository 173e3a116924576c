// Feeds arbitrary bytes to the archive's readers. The first byte picks the
// target: the index file reader, the values file reader, or a whole archive
// opened for reading, walked (the index read from its trailer or rebuilt by
// scanning its blocks) and every entry read to its end. Whatever the input,
// the readers must end with a result or a clear failure, never a crash, an
// overrun or a hang.
#include "IsolatedRegistry.h"
#include "MemoryFile.h"
#include "Object/Exception.h"
#include "fs/IndexFile.h"
#include "fs/MFileSystemCWA.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using ArchiveTest::Bytes;

void ReadIndex(const std::shared_ptr<Bytes>& bytes) {
    Core::MReference<Core::IByteStream> in = ArchiveTest::MemoryStream(bytes);
    IndexNode root;
    ReadIndexFile(*in, root);
}

void ReadValues(const std::shared_ptr<Bytes>& bytes) {
    Core::MReference<Core::IByteStream> in = ArchiveTest::MemoryStream(bytes);
    ValuesMap values;
    ReadValuesFile(*in, values);
}

// Reads every file below folder, depth first.
void ReadFolder(MFileSystemCWA& archive, const std::string& folder, int depth) {
    if (depth > 64) return;
    archive.Open(Core::MPathString(folder.c_str()), "");
    std::vector<std::string> files, folders;
    for (bool more = archive.First(); more; more = archive.Next()) {
        const std::string path = (folder.empty() ? "" : folder + "/") + std::string(archive.GetName().view());
        (archive.GetAttrib() == Core::MString("d") ? folders : files).push_back(path);
    }
    std::vector<char> buffer(65536);
    for (const std::string& path : files) {
        try {
            Core::MReference<Core::IByteStream> entry = archive.OpenStream(Core::MPathString(("/" + path).c_str()), "r");
            while (entry->Read(buffer.data(), int64_t(buffer.size())) == int64_t(buffer.size())) {
            }
        } catch (const Core::Exception&) {
        }
    }
    for (const std::string& path : folders) ReadFolder(archive, path, depth + 1);
}

void ReadArchive(const std::shared_ptr<Bytes>& bytes) {
    Core::MReference<MFileSystemCWA> archive(new MFileSystemCWA);
    archive->OpenArchive(ArchiveTest::MemoryStream(bytes), "r");
    ReadFolder(*archive, "", 0);
}

}  // namespace

// The settings, the data folder and its error log of a folder of their own,
// never those of the machine; removed when the run ends.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CoreTest::IsolateProcessRegistryInTemp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    auto bytes = std::make_shared<Bytes>(data + 1, data + size);
    try {
        switch (data[0] % 3) {
            case 0: ReadIndex(bytes); break;
            case 1: ReadValues(bytes); break;
            default: ReadArchive(bytes); break;
        }
    } catch (const Core::Exception&) {
    }
    return 0;
}
