// Feeds arbitrary bytes to the command-file reader and executes what it read
// on the storage handler over the test driver, one handler for all runs, so
// that the actions also meet each other's state (an open drive, the cursor).
// Paths of "filepath" are kept inside a folder of the fuzzer's own (an input
// that climbs out of it with ".." is not executed).
#include "CommandDispatch.h"
#include "FakeDriverSetup.h"
#include "IsolatedRegistry.h"
#include "MStorageFileSystem.h"

#include <ace/Log_Msg.h>

#include <cstdint>
#include <fstream>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CoreTest::TempFolder& folder = *new CoreTest::TempFolder;
    static MStorageFileSystem& storage = *[] {
        CoreTest::IsolateProcessRegistryInTemp();
        ACE_LOG_MSG->priority_mask(0, ACE_Log_Msg::PROCESS);  // no log lines from the many runs
        // Drives and outcomes of the test driver; staged data is discarded.
        static const StorageTest::FakeDriverEnvironment environment(
            "sr0:=Writer;img1:=Image", "progress=5,50,100;endsession=fail;throw=FreeSpace", "");
        std::ofstream(folder / "Monday.cwa") << "monday";
        std::ofstream(folder / "Tuesday.cwa") << "tuesday";
        return new MStorageFileSystem;
    }();

    CommandParams params = ParseCommandText(std::string_view(reinterpret_cast<const char*>(data), size));
    if (const auto path = params.find("filepath"); path != params.end()) {
        if (path->second.find("..") != std::string::npos) return 0;
        path->second = folder.Path() + "/" + path->second;
    }
    Dispatch(params, storage);
    return 0;
}
