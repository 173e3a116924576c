// The object registry: names and objects, observers and the delivery of
// announced names, closing. Each test uses a registry of its own over
// temporary settings; the process's registry is never made here.
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/StringObject.h"
#include "ObjectTestSupport.h"
#include "RegistryTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <thread>

using namespace Core;
using namespace CoreTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

std::string Str(const MString& text) { return std::string(text.view()); }

class ObjectRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetLogDir(folder.Path().c_str());
        // Has to be written before a test calls Open, which reads the settings from this file.
        WriteFile(settings, "log_dir=" + folder.Path() + "\r\n");
    }
    void TearDown() override { SetLogDir(""); }

    // The default tick is taken anew at each call, so the registry counts as just loaded and its
    // window for delivery at once is open.
    MReference<IObjectRegistry> Open(uint32_t loadTick = Platform::TickCount()) {
        return MakeRegistry(settings, folder / "no-default.ini", loadTick);
    }
    // A registry whose delivery window is over, with nothing pending.
    MReference<IObjectRegistry> OpenAfterWindow() {
        MReference<IObjectRegistry> registry = Open(WindowOver());
        // Loading the settings announces names too. With no observer yet, this flush clears them,
        // so a test later hears only what it set itself.
        registry->SetString("flush_updates", "");
        return registry;
    }
    // A new observer of registry that has forgotten the names replayed to it.
    RecordingObserver* Observe(MReference<IObjectRegistry>& registry) {
        // The registry gets the only handle, so the returned pointer is good only while the
        // observer stays registered.
        auto* observer = new RecordingObserver;
        registry->AddObserver(MReference<IRegistryObserver>(observer));
        observer->Forget();
        return observer;
    }

    TempFolder folder;
    IsolatedEnvironment environment{folder.Path()};
    std::string settings = folder / "cairnstow.ini";
};

TEST_F(ObjectRegistryTest, ANameNeverSetIsNotFoundButAskingRecordsNothingElse) {
    MReference<IObjectRegistry> registry = Open();
    EXPECT_THAT(FailureText([&] { registry->Get("never"); }),
                StartsWith("47047507,74065874,Unable to find object: never[MTID:"));
    // Asked after the failed Get, to show that the failure left no entry behind. GetString treats
    // a missing name as empty text, where Get raises.
    EXPECT_FALSE(registry->Exists("never"));
    EXPECT_EQ(Str(registry->GetString("never")), "");
}

TEST_F(ObjectRegistryTest, ANullHandleExistsAndIsNoString) {
    MReference<IObjectRegistry> registry = Open();
    // A null handle is a stored value, unlike a name never set: Exists is true and Get returns the
    // invalid handle, but GetString raises instead of giving empty text.
    registry->Set("n", MReference<IObject>());
    EXPECT_TRUE(registry->Exists("n"));
    EXPECT_FALSE(registry->Get("n").IsValid());
    EXPECT_THAT(FailureText([&] { registry->GetString("n"); }), HasSubstr("Null reference"));

    registry->Set("page", MReference<IObject>(new Counted("page object")));
    EXPECT_THAT(FailureText([&] { registry->GetString("page"); }), HasSubstr("Bad type, Core::StringObject"));
    EXPECT_EQ(Str(registry->Get("page")->GetName()), "page object");
}

TEST_F(ObjectRegistryTest, ReplacingAnObjectReleasesTheOneBefore) {
    MReference<IObjectRegistry> registry = Open();
    // The count is shared by the whole process and other tests raise it too, so only the
    // difference means anything.
    const int before = Counted::destroyed;
    registry->Set("x", MReference<IObject>(new Counted));
    registry->Set("x", MReference<IObject>(new Counted));
    // One, not two: the registry still holds the second object.
    EXPECT_EQ(Counted::destroyed, before + 1);
}

TEST_F(ObjectRegistryTest, InTheWindowEverySetIsHeardByEveryObserverBeforeItReturns) {
    MReference<IObjectRegistry> registry = Open();
    RecordingObserver* first = Observe(registry);
    RecordingObserver* second = Observe(registry);
    // An observer may use the registry from Notify.
    std::vector<std::string> values;
    first->onNotify = [&](const MString& name) { values.push_back(Str(registry->GetString(name))); };

    registry->SetString("n", "1");
    EXPECT_THAT(first->Heard(), ElementsAre("n"));
    EXPECT_THAT(second->Heard(), ElementsAre("n"));
    registry->SetString("n", "2");
    EXPECT_THAT(first->Heard(), ElementsAre("n", "n"));
    EXPECT_THAT(second->Heard(), ElementsAre("n", "n"));
    // Each call from Notify read the value just set, so a value is stored before its name is
    // announced.
    EXPECT_THAT(values, ElementsAre("1", "2"));
    // The callback refers to values, which is destroyed before the registry because it is declared
    // later. Clearing it keeps a late notification from reaching a dead vector.
    first->onNotify = nullptr;
}

TEST_F(ObjectRegistryTest, AfterTheWindowNamesWaitForFlushUpdatesAndComeMostRecentFirst) {
    MReference<IObjectRegistry> registry = OpenAfterWindow();
    RecordingObserver* observer = Observe(registry);
    registry->SetString("A", "a");
    registry->Set("B", MReference<IObject>());
    EXPECT_TRUE(observer->Heard().empty());
    registry->SetString("flush_updates", "");
    // The flush name is itself the most recent entry, so it comes first, followed by B and then A.
    EXPECT_THAT(observer->Heard(), ElementsAre("flush_updates", "B", "A"));
}

TEST_F(ObjectRegistryTest, ANewObserverHearsEveryStoredNameInByteOrderAndNothingPending) {
    MReference<IObjectRegistry> registry = OpenAfterWindow();
    RecordingObserver* other = Observe(registry);
    registry->SetString("abc", "1");
    registry->SetString("Zed", "2");

    auto* observer = new RecordingObserver;
    registry->AddObserver(MReference<IRegistryObserver>(observer));
    // Byte order puts "Zed" before "abc", since 'Z' is 0x5A and 'a' is 0x61. The config names come
    // from loading, and flush_updates was stored when OpenAfterWindow flushed.
    EXPECT_THAT(observer->Heard(), ElementsAre("Zed", "abc", "config/appdata", "config/log_dir", "flush_updates"));
    EXPECT_TRUE(other->Heard().empty());

    observer->Forget();
    registry->SetString("flush_updates", "");
    // The replay did not use up the pending names, so the new observer hears both again, now
    // newest first instead of in byte order.
    EXPECT_THAT(observer->Heard(), ElementsAre("flush_updates", "Zed", "abc"));
}

TEST_F(ObjectRegistryTest, AnObserverThatRemovesItselfMakesNoOtherMissTheName) {
    MReference<IObjectRegistry> registry = Open();
    RecordingObserver* leaving = Observe(registry);
    RecordingObserver* second = Observe(registry);
    RecordingObserver* third = Observe(registry);
    IObjectRegistry* raw = &*registry;  // no handle in the observer: that would be a cycle
    const OID leavingId = leaving->GetReference();
    // Without this handle the removal would drop the last one and destroy the observer inside its
    // own Notify, and the checks below would read a dead object.
    const MReference<IRegistryObserver> keep(leavingId);  // outlives its removal
    leaving->onNotify = [raw, leavingId](const MString&) {
        raw->RemoveObserver(MReference<IRegistryObserver>(leavingId));
    };

    // The leaving observer is first in the list. If delivery walked the live list by index, its
    // removal would move second into slot 0 and the walk would go on at slot 1, skipping it.
    registry->SetString("x", "1");
    EXPECT_THAT(leaving->Heard(), ElementsAre("x"));
    EXPECT_THAT(second->Heard(), ElementsAre("x"));
    EXPECT_THAT(third->Heard(), ElementsAre("x"));
    registry->SetString("y", "1");
    EXPECT_THAT(leaving->Heard(), ElementsAre("x"));
    EXPECT_THAT(third->Heard(), ElementsAre("x", "y"));
}

TEST_F(ObjectRegistryTest, ObserverErrors) {
    MReference<IObjectRegistry> registry = Open();
    EXPECT_THAT(FailureText([&] { registry->AddObserver(MReference<IRegistryObserver>()); }),
                StartsWith("41760752,51760677,Null observer[MTID:"));
    EXPECT_THAT(FailureText([&] { registry->RemoveObserver(MReference<IRegistryObserver>()); }),
                StartsWith("45325364,24998408,Null observer[MTID:"));
    // A valid observer that was never added: removing it is an error, not a silent no-op.
    const MReference<IRegistryObserver> stranger(new RecordingObserver);
    EXPECT_THAT(FailureText([&] { registry->RemoveObserver(stranger); }),
                AllOf(StartsWith("45325364,"), HasSubstr("Object not in list")));
}

TEST_F(ObjectRegistryTest, AnObserverThatFailsLeavesTheRestPending) {
    MReference<IObjectRegistry> registry = OpenAfterWindow();
    RecordingObserver* observer = Observe(registry);
    registry->SetString("A", "a");
    registry->SetString("B", "b");
    // Delivery runs flush_updates, B, A, so raising at B leaves exactly A undelivered.
    observer->onNotify = [](const MString& name) {
        if (name == MString("B")) Raise(12345678, "observer failed");
    };
    EXPECT_THAT(FailureText([&] { registry->SetString("flush_updates", ""); }), HasSubstr("observer failed"));
    observer->onNotify = nullptr;
    registry->SetString("flush_updates", "");
    // B was recorded before its callback raised and is not delivered again. The second flush
    // brings its own name and the A that was left, which makes four entries in all.
    EXPECT_THAT(observer->Heard(), ElementsAre("flush_updates", "B", "flush_updates", "A"));
}

TEST_F(ObjectRegistryTest, AfterCloseEveryOperationButCloseFails) {
    MReference<IObjectRegistry> registry = Open();
    // The test keeps its own handle, so the observer is still valid for the calls made after
    // Close.
    const MReference<IRegistryObserver> observer(new RecordingObserver);
    registry->AddObserver(observer);
    registry->Close();
    const std::map<std::string, std::function<void()>> operations = {
        {"Set", [&] { registry->Set("x", MReference<IObject>()); }},
        {"Get", [&] { registry->Get("x"); }},
        {"Exists", [&] { registry->Exists("x"); }},
        {"SetString", [&] { registry->SetString("x", "1"); }},
        {"GetString", [&] { registry->GetString("x"); }},
        {"AddObserver", [&] { registry->AddObserver(observer); }},
        {"RemoveObserver", [&] { registry->RemoveObserver(observer); }},
        {"ClearObservers", [&] { registry->ClearObservers(); }},
    };
    // The expected text starts at a comma, which leaves the code in front of it unchecked for each
    // operation. RemoveObserver must also report the closed registry, not a missing observer.
    for (const auto& [name, operation] : operations)
        EXPECT_THAT(FailureText(operation), HasSubstr(",58600568,object registry closed[MTID:")) << name;
}

TEST_F(ObjectRegistryTest, CloseSavesOnceAndASecondCloseWritesNothing) {
    MReference<IObjectRegistry> registry = Open();
    registry->Set("config/extra", MReference<IObject>(new StringObject("7")));
    // Set alone does not touch the file. Close writes the entry, without its "config/" prefix, as
    // the line "extra=7".
    EXPECT_THAT(ReadFile(settings), Not(HasSubstr("extra=7")));
    registry->Close();
    EXPECT_THAT(ReadFile(settings), HasSubstr("\r\nextra=7\r\n"));

    // The marker text replaces the whole file, so any further save would show as a change.
    WriteFile(settings, "edited meanwhile\r\n");
    registry->Close();
    EXPECT_EQ(ReadFile(settings), "edited meanwhile\r\n");
    registry = MReference<IObjectRegistry>();  // the destructor does not close again either
    EXPECT_EQ(ReadFile(settings), "edited meanwhile\r\n");
}

TEST_F(ObjectRegistryTest, ReleasingAnOpenRegistryClosesIt) {
    MReference<IObjectRegistry> registry = Open();
    const int before = Counted::destroyed;
    registry->Set("config/extra", MReference<IObject>(new StringObject("7")));
    registry->Set("held", MReference<IObject>(new Counted));
    // Drops the only handle, so the destructor has to do what Close does: release the held objects
    // and save the settings.
    registry = MReference<IObjectRegistry>();
    EXPECT_EQ(Counted::destroyed, before + 1);
    EXPECT_THAT(ReadFile(settings), HasSubstr("\r\nextra=7\r\n"));
}

TEST_F(ObjectRegistryTest, NamesSetOnManyThreadsAreEachDeliveredOnce) {
    MReference<IObjectRegistry> registry = Open();
    // Notify can run on any of the setting threads, and std::map does not allow unguarded
    // concurrent writes.
    std::mutex mutex;
    std::map<std::string, int> heard;
    RecordingObserver* observer = Observe(registry);
    observer->onNotify = [&](const MString& name) {
        std::lock_guard lock(mutex);
        ++heard[Str(name)];
    };
    constexpr int kThreads = 4;
    constexpr int kNames = 50;
    std::vector<std::thread> threads;
    // The names run from "t0/0" to "t3/49" and none is set twice, so a count above 1 can only come
    // from a repeated delivery.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kNames; ++i)
                registry->Set(MString(std::string("t").append(std::to_string(t)).append("/").append(std::to_string(i)).c_str()),
                              MReference<IObject>());
        });
    // All sets must be finished before the flush, or a name set after it could still be pending
    // when the counts are checked.
    for (std::thread& thread : threads) thread.join();
    // On a loaded machine the sets may outlast the window of delivery at
    // once: what waits is delivered by the flush, still once each.
    registry->SetString("flush_updates", "");
    // The callback uses heard and mutex, which are destroyed before the registry that owns the
    // observer.
    observer->onNotify = nullptr;
    // Takes out the flush's own name, which must have been heard, so that 4 * 50 = 200 names
    // remain.
    EXPECT_EQ(heard.erase("flush_updates"), 1u);
    ASSERT_EQ(heard.size(), static_cast<size_t>(kThreads * kNames));
    for (const auto& [name, count] : heard) EXPECT_EQ(count, 1) << name;
}

TEST_F(ObjectRegistryTest, PendingNamesBeyondTheBoundDropTheOldest) {
    // The last argument bounds the pending names at 10. The flush that follows empties the list,
    // so the twelve sets start from zero.
    MReference<IObjectRegistry> registry = MakeRegistry(settings, folder / "no-default.ini", WindowOver(), 10);
    registry->SetString("flush_updates", "");
    RecordingObserver* observer = Observe(registry);
    for (int i = 0; i < 12; ++i) registry->Set(MString(i), MReference<IObject>());
    registry->SetString("flush_updates", "");
    // flush_updates itself pushed 2 out: 0, 1 and 2 are gone.
    EXPECT_THAT(observer->Heard(), ElementsAre("flush_updates", "11", "10", "9", "8", "7", "6", "5", "4", "3"));
    // Dropping names raises nothing in the caller; the trace of it is this line in the error log,
    // which SetUp placed in the temporary folder.
    EXPECT_THAT(ReadFile(folder / "errors.log"), HasSubstr("72555181,more than 10 names wait for flush_updates"));
}

}  // namespace
