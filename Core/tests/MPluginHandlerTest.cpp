/*
 * Checks how a folder or pattern argument becomes a sorted list of shared libraries, and how the
 * handler loads them, records their factories and later lets them go. The fixture gives each test
 * its own handler and temporary folder; the tests call Load, then compare the factory names,
 * errors.log and the trace the plug-ins write with the expected lines. The trace and the log grow
 * during a test, so expectations include what earlier steps wrote. The last test uses the one
 * handler shared by the process and must empty it before and after.
 */
#include "Plugin/IPluginHandler.h"

#include "ObjectTestSupport.h"
#include "Plugin/MPluginHandler.h"
#include "Plugin/PluginSearch.h"
#include "ReleasingNeighbours.h"
#include "TempFolder.h"
#include "plugins/TracedPluginApi.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace Core;
using CoreTest::FailureText;
using CoreTest::ITracedProbe;
using CoreTest::IsChain;

namespace {

// Relative paths are appended to this directly, so it has to end with a separator; an empty
// argument therefore gives a doubled one.
const std::string kApp = GetAppPath();

using Lines = std::vector<std::string>;

// The texts of a library that cannot be loaded and of one without the export:
// the system's text is the dynamic loader's own.
std::string NotALibrary(const std::string& path) {
    // The path appears twice because the loader's own text begins with it too. "file too short"
    // holds only for files smaller than a library header, such as the few bytes the tests write.
    return "99085539,37062268,Unable to load " + path + ", " + path + ": file too short";
}
// Here the library itself opens and only the symbol lookup fails, so the second code differs from
// the one for a file that is no library.
std::string NoFactory(const std::string& path) {
    return "99085539,21845214,Unable to find CreatePluginFunc in " + path + ", " + path +
           ": undefined symbol: CreatePluginFunc";
}

// A fresh handler (not the process's one), errors.log and the plug-ins'
// trace in a temporary folder.
class PluginHandler : public ::testing::Test {
protected:
    // Both settings apply to the whole process, so TearDown has to undo them before the next test.
    void SetUp() override {
        SetLogDir(folder.Path().c_str());
        ::setenv(CoreTest::kPluginTraceVariable, (folder / "trace").c_str(), 1);
    }
    void TearDown() override {
        // Dropping the last handle closes the handler, which releases factories and writes trace
        // lines. It goes first, while the trace variable and the log folder are still set.
        handler = MReference<IPluginHandler>();
        ::unsetenv(CoreTest::kPluginTraceVariable);
        // The temporary folder is destroyed after TearDown, so logging must have left it by now.
        SetLogDir("");
    }

    // The names of the recorded factories, in list order.
    Lines Names() {
        // The names are copied into strings, so the result stays usable after the factories are
        // released.
        Lines names;
        MReference<IConstList<MReference<IPlugin>>> plugins = handler->GetPlugins();
        for (int i = 0; i < plugins->Count(); ++i) names.emplace_back(plugins->Get(i)->GetName().view());
        return names;
    }
    // A final newline adds no empty line: "a\nb\n" gives two lines and an empty text gives none. A
    // carriage return stays at the end of its line, so log lines are searched rather than compared
    // whole.
    Lines SplitLines(const std::string& text) {
        Lines lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Reads the file from its start at each call, so a later result repeats the earlier lines.
    Lines Trace() { return SplitLines(CoreTest::ReadFile(folder / "trace")); }
    Lines ErrorLog() { return SplitLines(CoreTest::ReadFile(folder / "errors.log")); }

    // Whether the library at path is loaded in the process.
    static bool IsLoaded(const std::string& path) {
        // RTLD_NOLOAD gives a handle only for a library already in memory, but that handle counts
        // as one more use. The dlclose below gives it back; without it the library would stay
        // loaded after the handler's own unload.
        void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (library == nullptr) return false;
        ::dlclose(library);
        return true;
    }

    // Declared before the handler, so it is destroyed after it.
    CoreTest::TempFolder folder;
    MReference<IPluginHandler> handler{new MPluginHandler};
};

}  // namespace

TEST(PluginSearch, TurnsTheArgumentIntoAnAbsolutePatternAndTheFolderOfTheFoundNames) {
    struct Case {
        const char* path;
        std::string pattern;
        std::string folder;
    };
    // An argument whose last component lacks ".so" is taken as a folder and gets "/P*.so" added,
    // even after a slash: "UI/" becomes "UI//P*.so". The doubled slash is kept on purpose in these
    // rows, since the handler tells libraries apart by the text of their path.
    const Case cases[] = {
        {"UI/", kApp + "UI//P*.so", kApp + "UI//"},
        {"UI", kApp + "UI/P*.so", kApp + "UI/"},
        {"UI/PJobRunner*.so", kApp + "UI/PJobRunner*.so", kApp + "UI/"},
        {"File\\PLocalFS*.so", kApp + "File/PLocalFS*.so", kApp + "File/"},
        {"", kApp + "/P*.so", kApp + "/"},
        // ".so" counts only in the last component, and only in lower case.
        {"UI/PTabs.SO", kApp + "UI/PTabs.SO/P*.so", kApp + "UI/PTabs.SO/"},
        {"plugins.so.d/UI", kApp + "plugins.so.d/UI/P*.so", kApp + "plugins.so.d/UI/"},
        {"plugins.so.d", kApp + "plugins.so.d", kApp},
        // A path that begins with a separator is absolute.
        {"/opt/cw/File", "/opt/cw/File/P*.so", "/opt/cw/File/"},
        {"\\opt\\cw\\File\\P*.so", "/opt/cw/File/P*.so", "/opt/cw/File/"},
    };
    for (const Case& c : cases) {
        const PluginSearch search = PluginSearchFor(c.path);
        EXPECT_EQ(std::string(search.pattern.view()), c.pattern) << c.path;
        EXPECT_EQ(std::string(search.folder.view()), c.folder) << c.path;
    }
}

TEST(PluginSearch, FindsTheMatchingNamesInByteOrderAndNothingInAMissingFolder) {
    CoreTest::TempFolder folder;
    // With P*.so, "pC.so" and "XOther.so" fail on the first letter and "P.so.txt" on the ending.
    // In byte order 'A' comes before 'a', so PA.so precedes Pa.so, whatever the order of creation.
    for (const char* name : {"Pb.so", "PA.so", "Pa.so", "P.so.txt", "pC.so", "XOther.so"})
        std::ofstream(folder / name) << "x";
    const std::string base = folder.Path() + "/";

    std::vector<std::string> found;
    for (const MString& path : FindPluginLibraries(PluginSearchFor(MString(folder.Path()))))
        found.emplace_back(path.view());
    EXPECT_EQ(found, (std::vector<std::string>{base + "PA.so", base + "Pa.so", base + "Pb.so"}));

    // A missing folder gives an empty result, not a failure, whether it is named alone or as part
    // of a pattern.
    EXPECT_TRUE(FindPluginLibraries(PluginSearchFor(MString(base + "missing"))).empty());
    EXPECT_TRUE(FindPluginLibraries(PluginSearchFor(MString(base + "missing/P*.so"))).empty());
}

TEST_F(PluginHandler, IsNamedAndGivesItsLiveListBeforeAnyLoad) {
    EXPECT_EQ(handler->GetName(), MString("PluginHandler"));
    MReference<IConstList<MReference<IPlugin>>> plugins = handler->GetPlugins();
    ASSERT_TRUE(plugins.IsValid());
    EXPECT_EQ(plugins->GetName(), MString("PluginHandler/plugins"));
    EXPECT_EQ(plugins->Count(), 0);

    // The list was fetched before this load and still shows both factories afterwards: callers
    // hold the handler's own list, not a snapshot.
    handler->Load("testplugins/good");
    EXPECT_EQ(plugins->Count(), 2);
}

TEST_F(PluginHandler, LoadsTheFolderInNameOrderAndTheFactoriesServeTheirInterface) {
    handler->Load("testplugins/good");
    EXPECT_EQ(Names(), (Lines{"Alpha", "Gamma"}));

    MReference<IPlugin> alpha = handler->GetPlugins()->Get(MString("Alpha"));
    EXPECT_EQ(alpha->GetInterfaceName(), MString("CoreTest::ITracedProbe"));
    EXPECT_EQ(alpha->GetImplementationName(), MString("TestPlugins::TracedProbe"));
    // Create returns an untyped pointer, so the cast is unchecked and must name the interface the
    // factory reports. The handle then owns the new object.
    MReference<ITracedProbe> probe(static_cast<ITracedProbe*>(alpha->Create()));
    EXPECT_EQ(probe->Origin(), MString("Alpha"));
}

TEST_F(PluginHandler, LoadsEachLibraryOnceUnderTheSameTextOfItsPath) {
    // All three calls produce the same text, ".../good/PAlpha.so" and so on, so only the first one
    // records anything.
    handler->Load("testplugins/good");
    handler->Load("testplugins/good");
    handler->Load("testplugins/good/P*.so");
    EXPECT_EQ(Names(), (Lines{"Alpha", "Gamma"}));

    // The default pattern skips this library because its name does not begin with P; its factory
    // goes to the end of the list.
    handler->Load("testplugins/good/X*.so");
    EXPECT_EQ(Names(), (Lines{"Alpha", "Gamma", "Other"}));

    // "good/" gives ".../good//PAlpha.so": another text, so the libraries are
    // recorded again (the loader keeps one copy of each in memory).
    handler->Load("testplugins/good/");
    EXPECT_EQ(Names(), (Lines{"Alpha", "Gamma", "Other", "Alpha", "Gamma"}));
}

TEST_F(PluginHandler, LoadsOnThreadsAtOnceRecordEachLibraryOnce) {
    std::vector<std::thread> threads;
    // The threads race to load the same paths. A check for known paths that was not held together
    // with the recording would show up here as repeated names.
    for (int i = 0; i < 4; ++i) threads.emplace_back([&] { handler->Load("testplugins/good"); });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(Names(), (Lines{"Alpha", "Gamma"}));
}

TEST_F(PluginHandler, AMissingFolderOrAPatternWithoutMatchLoadsNothing) {
    // "PAlpha.SO" does not count as a library name, so it is searched as a folder that does not
    // exist. The empty argument searches the application's own folder, which must hold no P*.so
    // for this test to pass.
    for (const char* path : {"testplugins/missing", "testplugins/good/PNone*.so", "testplugins/good/PAlpha.SO", ""})
        EXPECT_EQ(FailureText([&] { handler->Load(path); }), "<no failure>") << path;
    EXPECT_EQ(handler->GetPlugins()->Count(), 0);
}

// One library that fails keeps none of the others from loading; the load
// raises its failure once, and later loads pass it over until Close.
TEST_F(PluginHandler, AFailingLibraryIsNamedOnceAndTheOthersStillLoad) {
    const std::string failed = kApp + "testplugins/mixed/PB.so";
    const std::string text = FailureText([&] { handler->Load("testplugins/mixed"); });
    EXPECT_PRED2(IsChain, text, NoFactory(failed));
    EXPECT_EQ(Names(), (Lines{"First", "Third"}));
    // The library had to be opened before its export could be looked up, so the failure path must
    // also close it again.
    EXPECT_FALSE(IsLoaded(failed));
    EXPECT_TRUE(IsLoaded(kApp + "testplugins/mixed/PC.so"));

    const Lines log = ErrorLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find(text), std::string::npos);

    // The failed path is remembered: the second load neither raises nor adds a log line.
    EXPECT_EQ(FailureText([&] { handler->Load("testplugins/mixed"); }), "<no failure>");
    EXPECT_EQ(ErrorLog().size(), 1u);

    // After Close every library is tried again.
    handler->Close();
    EXPECT_PRED2(IsChain, FailureText([&] { handler->Load("testplugins/mixed"); }), NoFactory(failed));
    EXPECT_EQ(Names(), (Lines{"First", "Third"}));
}

// Two that fail: the first is raised, the second logged; both named once.
TEST_F(PluginHandler, EveryFailingLibraryOfALoadIsNamed) {
    std::ofstream(folder / "PBroken.so") << "not a library";
    std::ofstream(folder / "PWorse.so") << "nor this";
    // The path begins with a separator, so it is not placed under the application's folder. The
    // log and the trace lie in the same folder but do not match P*.so.
    const std::string text = FailureText([&] { handler->Load(MString(folder.Path().c_str())); });
    EXPECT_PRED2(IsChain, text, NotALibrary(folder / "PBroken.so"));
    const Lines log = ErrorLog();
    ASSERT_EQ(log.size(), 2u);
    // PBroken.so fails first in name order, but its failure is kept until the remaining libraries
    // have been tried. PWorse.so is therefore the first line of the log and the raised failure the
    // second.
    EXPECT_NE(log[0].find("99085539,37062268,Unable to load " + (folder / "PWorse.so")), std::string::npos) << log[0];
    EXPECT_NE(log[1].find(text), std::string::npos);
}

TEST_F(PluginHandler, EachWayOfFailingHasItsTextAndLeavesNothingLoaded) {
    std::ofstream(folder / "PBroken.so") << "not a library";
    struct Case {
        std::string path;
        std::string chain;
    };
    const std::string failing = kApp + "testplugins/failing/";
    // Each path ends in ".so" and so acts as a pattern matching just that file. The first code is
    // the same in each row; the second tells the stage that failed, with the two throwing
    // factories sharing one.
    const Case cases[] = {
        {folder / "PBroken.so", NotALibrary(folder / "PBroken.so")},
        {failing + "PNoExport.so", NoFactory(failing + "PNoExport.so")},
        // The factory's own message stays out; the system's (none) follows.
        {failing + "PThrows.so", "99085539,99602967,Error in plugin: " + failing + "PThrows.so, "},
        {failing + "PForeign.so", "99085539,99602967,Error in plugin: " + failing + "PForeign.so, "},
        {failing + "PNull.so", "99085539,40030776,Error in plugin: " + failing + "PNull.so, "},
    };
    for (const Case& c : cases) {
        EXPECT_PRED2(IsChain, FailureText([&] { handler->Load(MString(c.path)); }), c.chain);
        EXPECT_FALSE(IsLoaded(c.path)) << c.path;
    }
    EXPECT_EQ(handler->GetPlugins()->Count(), 0);
    // One line per case: raising a failure out of Load also logs it, and only once.
    EXPECT_EQ(ErrorLog().size(), std::size(cases));
}

TEST_F(PluginHandler, CloseReleasesLastLoadedFirstEachFactoryBeforeItsLibrary) {
    handler->Load("testplugins/good");
    handler->Load("testplugins/good/X*.so");
    MReference<IConstList<MReference<IPlugin>>> plugins = handler->GetPlugins();

    handler->Close();
    // The order is the reverse of loading. Within each pair the release must come first, because
    // the factory's destructor is code inside the library and would no longer be mapped after the
    // unload.
    EXPECT_EQ(Trace(), (Lines{"release Other", "unload Other", "release Gamma", "unload Gamma", "release Alpha",
                              "unload Alpha"}));
    EXPECT_EQ(plugins->Count(), 0);
    EXPECT_FALSE(IsLoaded(kApp + "testplugins/good/PAlpha.so"));

    handler->Load("testplugins/good");
    EXPECT_EQ(Names(), (Lines{"Alpha", "Gamma"}));
    EXPECT_TRUE(IsLoaded(kApp + "testplugins/good/PAlpha.so"));
}

TEST_F(PluginHandler, AnObjectOutlivesItsCallersFactoryHandleUntilClose) {
    handler->Load("testplugins/good");
    MReference<ITracedProbe> probe;
    {
        // This handle ends with the block, but the handler's list still holds the factory, which
        // keeps the library and thus the probe's code in memory.
        MReference<IPlugin> gamma = handler->GetPlugins()->Get(MString("Gamma"));
        probe = MReference<ITracedProbe>(static_cast<ITracedProbe*>(gamma->Create()));
    }
    EXPECT_EQ(probe->Origin(), MString("Gamma"));
    // The probe has to go before Close, since its destructor also lies in the library.
    probe = MReference<ITracedProbe>();
    EXPECT_EQ(Trace(), Lines{"destroy object Gamma"});
    handler->Close();
    EXPECT_EQ(Trace().front(), "destroy object Gamma");
}

TEST_F(PluginHandler, UnloadReleasesOnlyTheFirstFactoryOfThatName) {
    handler->Load("testplugins/good");
    handler->Load("testplugins/good/");
    // An unknown name is ignored without a failure.
    handler->Unload("Nobody");
    EXPECT_EQ(Names(), (Lines{"Alpha", "Gamma", "Alpha", "Gamma"}));

    handler->Unload("Alpha");
    EXPECT_EQ(Names(), (Lines{"Gamma", "Alpha", "Gamma"}));
    // The library stays in memory while its second record holds it.
    EXPECT_EQ(Trace(), Lines{"release Alpha"});

    // This drops the second record of the same library. The loader's count now reaches zero, so
    // the trace shows two releases but a single unload.
    handler->Unload("Alpha");
    EXPECT_EQ(Names(), (Lines{"Gamma", "Gamma"}));
    EXPECT_EQ(Trace(), (Lines{"release Alpha", "release Alpha", "unload Alpha"}));
}

TEST_F(PluginHandler, ReleasingTheLastHandleClosesTheHandler) {
    handler->Load("testplugins/good");
    // No Close is called here: the handler's destruction does the same work in the same reverse
    // order.
    handler = MReference<IPluginHandler>();
    EXPECT_EQ(Trace(), (Lines{"release Gamma", "unload Gamma", "release Alpha", "unload Alpha"}));
}

// Close unloads the library only once the factory's destructor has returned,
// also when other threads drain the release stack meanwhile.
TEST_F(PluginHandler, CloseUnloadsTheLibraryAfterASlowFactoryIsGoneWhileOtherThreadsRelease) {
    ::unsetenv(CoreTest::kPluginTraceVariable);
    CoreTest::ReleasingNeighbours neighbours(7);
    // The wrong order would show only when the threads happen to interleave badly, so the cycle is
    // repeated many times and stops at the first round that fails.
    for (int round = 0; round < 200; ++round) {
        handler->Load("testplugins/slow");
        ASSERT_EQ(Names(), Lines{"Slow"});
        handler->Close();
        ASSERT_FALSE(IsLoaded(kApp + "testplugins/slow/PSlow.so"));
    }
}

TEST(PluginHandlerInstance, IsOneHandlerForTheProcessThatCloseLeavesUsable) {
    // The handler is shared by the process, so anything loaded through it earlier is dropped
    // before the counts are checked.
    ClosePluginHandler();
    MReference<IPluginHandler> first = GetPluginHandler();
    EXPECT_EQ(first, IPluginHandler::GetInstance());
    EXPECT_EQ(first->GetName(), MString("PluginHandler"));
    EXPECT_EQ(first->GetPlugins()->Count(), 0);

    first->Load("testplugins/good");
    EXPECT_EQ(GetPluginHandler()->GetPlugins()->Count(), 2);
    // Closing empties the list but keeps the handler itself, so the handle taken earlier still
    // works.
    ClosePluginHandler();
    EXPECT_EQ(first->GetPlugins()->Count(), 0);
}
