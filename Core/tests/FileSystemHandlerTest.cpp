#include "IO/IFileSystemHandler.h"

#include "IO/DiscHost.h"
#include "ObjectTestSupport.h"
#include "Platform/NamedLock.h"
#include "Platform/System.h"
#include "ThreadTestSupport.h"
#include "fshandler/FileSystemHandlerFixture.h"
#include "memfs/MemFSClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace Core;
using namespace CoreTest;

namespace {

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

TEST_F(FileSystemHandlerTest, ResolvesASchemeToANewOpenedObjectThatGoesWithItsLastHandle) {
    Get("probe://warm-up");  // loads the plug-ins, whose factories are objects too
    const int objects = Table().ObjectCount();
    const int destroyed = ProbesDestroyed();

    MReference<IFileSystem> first = Get("probe://a/b");
    EXPECT_EQ(Recorded(first, "open_folder"), "a/b");
    EXPECT_EQ(Recorded(first, "open_mode"), "");
    OID id = first.GetReference();
    EXPECT_EQ(std::string(Table().GetType(id).view()), "ProbeFs::ProbeFileSystem");

    MReference<IFileSystem> second = Get("PROBE://c");  // the scheme is taken in lower case
    EXPECT_NE(second.GetReference().value, first.GetReference().value);
    EXPECT_EQ(Recorded(second, "open_folder"), "c");

    first = MReference<IFileSystem>();
    second = MReference<IFileSystem>();
    EXPECT_EQ(ProbesDestroyed(), destroyed + 2);
    EXPECT_EQ(Table().ObjectCount(), objects);
}

// The program's own plug-in folder, with the in-memory test file system in it.
TEST_F(FileSystemHandlerTest, ResolvesAPlugInOfTheProgramsFileFolder) {
    ResetMemFS();  // keeps the library loaded (its store lives as long as the process)
    Restart("File");
    MReference<IFileSystem> fs = Get("memfs://a/b");
    EXPECT_EQ(Recorded(fs, "open_path"), "a/b");
    EXPECT_EQ(Recorded(fs, "open_mode"), "");
    const int destroyed = std::stoi(Recorded(fs, "destroyed_objects"));
    fs = MReference<IFileSystem>();
    EXPECT_EQ(std::stoi(Recorded(Get("memfs://"), "destroyed_objects")), destroyed + 1);
}

TEST_F(FileSystemHandlerTest, UnknownSchemesRaiseOnceLoggedAndOnlyFileSystemsAreMapped) {
    EXPECT_TRUE(IsChain(FailureText([&] { Get("zip://x"); }), CoreTest::WithSystemText("94659166,81597685,Unknown url type: zip")));
    EXPECT_EQ(ErrorLog().size(), 1u);

    // The plug-in of another interface was loaded but serves no scheme.
    EXPECT_TRUE(Contains(LoadedPlugins(), "other"));
    EXPECT_TRUE(IsChain(FailureText([&] { Get("other://x"); }), CoreTest::WithSystemText("94659166,81597685,Unknown url type: other")));

    // Only "cd://" in lower case is a disc URL: no rewrite, no host. A host
    // start (and its pause) would log the refused host name.
    SetSetting("config/remote", kRefusedHost);
    const size_t logged = ErrorLog().size();
    EXPECT_TRUE(IsChain(FailureText([&] { Get("CD://x"); }), CoreTest::WithSystemText("94659166,81597685,Unknown url type: cd")));
    EXPECT_EQ(ErrorLog().size(), logged + 1);
}

// Whatever the earlier requests were, a scheme that a plug-in of the folder
// serves resolves.
TEST_F(FileSystemHandlerTest, ASchemeNeverStaysUnresolvedBecauseOfEarlierRequests) {
    const std::vector<std::vector<const char*>> orders = {
        {"probe://file://x"},                       // "file://" inside: the local library first
        {"file:///tmp", "probe://y"},               // the local library alone, then the folder
        {"zip://a", "yet://b", "probe://c"},        // unknown schemes first
        {"probe://file://x", "nothing://file://y", "probe://z"},
    };
    for (const auto& urls : orders) {
        Restart(kProbeFolder);
        for (size_t i = 0; i + 1 < urls.size(); ++i) FailureText([&] { Get(urls[i]); });
        EXPECT_TRUE(Get(urls.back()).IsValid()) << urls.back() << " after " << urls.size() - 1 << " requests";
    }
}

TEST_F(FileSystemHandlerTest, AFileUrlLoadsTheLocalLibraryAloneAndOtherSchemesTheWholeFolder) {
    EXPECT_EQ(Recorded(Get("file:///tmp"), "open_folder"), "/tmp");
    EXPECT_EQ(LoadedPlugins(), std::vector<std::string>{"file"});

    Get("probe://x");
    EXPECT_TRUE(Contains(LoadedPlugins(), "probe"));
    EXPECT_TRUE(Contains(LoadedPlugins(), "remote"));

    // "FILE://" holds no "file://": the first request loads the whole folder.
    Restart(kProbeFolder);
    Get("FILE://x");
    EXPECT_TRUE(Contains(LoadedPlugins(), "probe"));
}

// One file of the folder that is no plug-in keeps no other from serving its
// scheme; it is named once in errors.log, and again in the failure of a
// scheme that nothing serves (it may be the one that would have).
TEST_F(FileSystemHandlerTest, ALibraryThatFailsToLoadKeepsNoOtherFromServing) {
    const std::string own = folder / "plugins";
    std::filesystem::create_directories(own);
    for (const char* file : {"PProbe.so", "PRemote.so"})
        std::filesystem::copy_file(std::string(Core::GetAppPath()) + kProbeFolder + "/" + file, own + "/" + file);
    WriteFile(own + "/PBroken.so", "not a library");
    Restart(own.c_str());
    EXPECT_EQ(Recorded(Get("probe://x"), "open_folder"), "x");
    EXPECT_TRUE(Get("remote://y").IsValid());
    const std::vector<std::string> log = ErrorLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("37062268,Unable to load " + own + "/PBroken.so"), std::string::npos) << log[0];

    const std::string text = FailureText([&] { Get("zip://a"); });
    const std::string broken = own + "/PBroken.so";
    EXPECT_TRUE(IsChain(text, CoreTest::WithSystemText("94659166,81597685,Unknown url type: zip (a plug-in failed to load: "
                                                       "99085539,37062268,Unable to load " + broken + ", " + broken +
                                                       ": file too short)"))) << text;
    EXPECT_EQ(ErrorLog().size(), 2u);  // that failure's own line, no second load
}

TEST_F(FileSystemHandlerTest, FailuresOfCreateAndOpenCarryTheirStretches) {
    const std::string nothing = FailureText([&] { Get("nothing://x"); });
    EXPECT_TRUE(IsChain(nothing, CoreTest::WithSystemText("94659166,20172509,89177607,83258240,Unable to load FileSystem plugin"))) << nothing;

    const int destroyed = ProbesDestroyed();
    const std::string open = FailureText([&] { Get("probe://fail"); });
    EXPECT_EQ(open.rfind("94659166,20172509,48540828,11946021,Probe open failed", 0), 0u) << open;
    EXPECT_EQ(ProbesDestroyed(), destroyed + 1);
}

TEST_F(FileSystemHandlerTest, SchemesNamedInTheCacheSettingShareOneObject) {
    struct Case {
        const char* cache;
        bool shared;
    };
    const Case cases[] = {
        {"", false}, {"probe", true}, {"cdw,probe", true}, {"xproberx", true}, {"prob", false}, {"PROBE", false},
    };
    for (const Case& c : cases) {
        handler->Close();
        SetSetting("config/cache", c.cache);
        MReference<IFileSystem> first = Get("probe://a");
        MReference<IFileSystem> second = Get("probe://b");  // while the first is still held
        EXPECT_EQ(first.GetReference() == second.GetReference(), c.shared) << c.cache;
        // Every request opens, also one answered from the cache.
        EXPECT_EQ(Recorded(second, "open_folder"), "b");
        EXPECT_EQ(Recorded(second, "open_count"), c.shared ? "2" : "1") << c.cache;
    }
}

TEST_F(FileSystemHandlerTest, ASharedObjectWaitsForItsHolderOnAnotherThread) {
    SetSetting("config/cache", "probe");
    MReference<IFileSystem> held = Get("probe://a");
    const OID id = held.GetReference();

    std::atomic<bool> asking{false};
    std::atomic<bool> released{false};
    int otherId = 0;
    bool answeredAfterRelease = false;
    std::thread other([&] {
        asking = true;
        otherId = Get("probe://b").GetReference().value;
        answeredAfterRelease = released;
    });
    EXPECT_TRUE(CoreTest::WaitUntil([&] { return asking.load(); }));
    Platform::SleepMs(300);  // time for the other thread to begin waiting
    released = true;
    held = MReference<IFileSystem>();
    other.join();
    EXPECT_EQ(otherId, id.value);
    EXPECT_TRUE(answeredAfterRelease);
}

TEST_F(FileSystemHandlerTest, ASharedObjectThatFailsToOpenIsNotKept) {
    Get("probe://warm-up");  // loads the library
    SetSetting("config/cache", "probe");
    const int destroyed = ProbesDestroyed();
    FailureText([&] { Get("probe://fail"); });
    EXPECT_EQ(ProbesDestroyed(), destroyed + 1);
    EXPECT_EQ(Recorded(Get("probe://a"), "open_count"), "1");
}

TEST_F(FileSystemHandlerTest, CloseReleasesTheSharedObjectsAndTheNextRequestMapsAgain) {
    SetSetting("config/cache", "probe");
    MReference<IFileSystem> shared = Get("probe://a");
    const OID before = shared.GetReference();
    const size_t loaded = LoadedPlugins().size();
    const int destroyed = ProbesDestroyed();

    handler->Close();
    EXPECT_EQ(ProbesDestroyed(), destroyed);  // still held here
    shared = MReference<IFileSystem>();
    EXPECT_EQ(ProbesDestroyed(), destroyed + 1);

    MReference<IFileSystem> again = Get("probe://a");
    EXPECT_NE(again.GetReference().value, before.value);
    EXPECT_EQ(LoadedPlugins().size(), loaded);  // nothing loaded twice
}

TEST_F(FileSystemHandlerTest, ADiscUrlGoesToTheRemoteSchemeAndAHeldHostLockStartsNothing) {
    // A start (and its pause) would log the refused host name.
    Platform::NamedLock host(kDiscHostLockName);
    ASSERT_TRUE(host.TryAcquire());
    SetSetting("config/remote", kRefusedHost);
    EXPECT_EQ(Recorded(Get("cd://disc/a.txt"), "open_folder"), "127.0.0.1:987/cdw://disc/a.txt");
    EXPECT_TRUE(ErrorLog().empty());
}

TEST(DiscUrl, EveryCdPrefixIsRewrittenOnlyWhenTheUrlBeginsWithIt) {
    EXPECT_TRUE(IsDiscUrl("cd://disc"));
    EXPECT_FALSE(IsDiscUrl("CD://disc"));
    EXPECT_FALSE(IsDiscUrl("xcd://disc"));
    EXPECT_EQ(std::string(RewriteDiscUrl("cd://disc/a.txt").view()), "remote://127.0.0.1:987/cdw://disc/a.txt");
    EXPECT_EQ(std::string(RewriteDiscUrl("cd://a/cd://b/").view()),
              "remote://127.0.0.1:987/cdw://a/remote://127.0.0.1:987/cdw://b");
}

TEST(DiscUrl, TheHostProgramLiesInsideTheProgramFolder) {
    const std::string app = GetAppPath();
    struct Case {
        const char* setting;
        std::string path;
    };
    const Case cases[] = {
        {"", app + "cwcd"},           {"host", app + "host"},   {"sub/host", app + "sub/host"},
        {"sub\\host", app + "sub/host"}, {"a/..b", app + "a/..b"}, {"/bin/sh", ""},
        {"\\bin\\sh", ""},            {"..", ""},               {"../host", ""},
        {"sub/../../host", ""},       {"sub\\..\\host", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(DiscHostPath(c.setting), c.path) << c.setting;
}

TEST_F(FileSystemHandlerTest, APlugInMayAskTheHandlerAgainFromInsideOpen) {
    const std::string url = "probe://reenter/" + std::to_string(handler.GetReference().value) + "/probe://inner";
    for (const char* cache : {"", "probe"}) {
        SetSetting("config/cache", cache);
        EXPECT_EQ(Recorded(Get(url.c_str()), "inner_folder"), "inner") << cache;
    }
}
