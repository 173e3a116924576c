// The file system in this process, over the command processor's tree: how
// many load commands a long folder takes, entries that are no messages, an
// instance that outlives a shutdown, the temporary files of streams, a
// restore that cannot be delivered, and the icons added to the icon source.
#include "FileIcons.h"
#include "IconPictures.h"
#include "MFSOutlook.h"
#include "MailTestSupport.h"
#include "TempMessageFiles.h"

#include "ErrorLog.h"
#include "FailureText.h"
#include "Platform/System.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"

#include <cerrno>
#include <sys/stat.h>

#include <gmock/gmock.h>

#include <filesystem>
#include <thread>

namespace {

using namespace MailTest;
using testing::HasSubstr;
namespace stdfs = std::filesystem;

const std::string kInbox = "Agents/Microsoft Outlook/Mailbox/Inbox";

// Pads to five digits so that name order is number order: 7 becomes "00007" and 10 "00010", where
// bare "10" would sort before "7". The tests expect the index in a listed name to follow these
// file names.
std::string Numbered(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "%05d", i);
    return name;
}

class MailTree : public testing::Test {
protected:
    // The settings file that MailWorld writes serves the runs of the program; this process takes
    // its store from the object registry, so the same setting is put there under "config/". The
    // world member is built before this body and so its folders exist already.
    MailTree() {
        Core::SetLogDir(world.DataFolder().c_str());
        Core::GetObjectRegistry()->SetString("config/mail/store", world.Store().c_str());
    }
    // This body runs before world is destroyed, so the command processor stops while its store is
    // still there, and the process-wide log folder no longer names this test's folder.
    ~MailTree() override {
        Mail::StopCommandProcessor();
        Core::SetLogDir("");
    }

    // Opens the path and walks it to the end. The check is an EXPECT because an ASSERT cannot be
    // used in a function that returns a value; a failed open is reported with its path and the
    // walk goes on.
    std::vector<std::string> List(MFSOutlook& fs, const std::string& path) {
        std::vector<std::string> names;
        EXPECT_EQ(fs.Open(Core::MPathString(path.c_str()), ""), 0) << path;
        for (bool more = fs.First(); more; more = fs.Next()) names.emplace_back(fs.GetName().view());
        return names;
    }

    MailWorld world;
};

// Loading works in batches: 150 messages cost 18 commands, not one each. Only the sum is compared,
// so a change in how the loads are split shows here once it changes the total.
TEST_F(MailTree, AFolderOf150MessagesLoadsWith3And15LoadCommands) {
    for (int i = 0; i < 150; ++i)
        world.AddFile("", std::string("cur/").append(Numbered(i)).append(":2,S"),
                      Message(std::string("m").append(std::to_string(i)), "a@x", "1 Jan 2024 00:00"));
    MFSOutlook fs;
    ASSERT_EQ(fs.Open(Core::MPathString(kInbox.c_str()), ""), 0);
    // Read after Open, so that the difference covers the walk alone and not what opening the
    // folder cost. The counter is compared as a difference because it need not stand at zero here.
    const uint64_t before = Mail::GetCommandProcessor()->LoadCommandsRun();
    std::vector<std::string> names;
    for (bool more = fs.First(); more; more = fs.Next()) names.emplace_back(fs.GetName().view());
    ASSERT_EQ(names.size(), 150u);
    // The fields are subject, sender, date, index and flags. The colons of the time become
    // underscores, and the index counts from 0, so the last of 150 is 149.
    EXPECT_EQ(names.front(), "m0;a@x;2024-01-01 00_00_00;0;00;.msg");
    EXPECT_EQ(names.back(), "m149;a@x;2024-01-01 00_00_00;149;00;.msg");
    EXPECT_EQ(Mail::GetCommandProcessor()->LoadCommandsRun() - before, 3u + 15u);
}

TEST_F(MailTree, InstancesOnSeveralThreadsShareOneTree) {
    for (int i = 0; i < 150; ++i)
        world.AddFile("", std::string("cur/").append(Numbered(i)).append(":2,S"),
                      Message(std::string("m").append(std::to_string(i)), "a@x", "1 Jan 2024 00:00"));
    // Sized before the first thread starts and not resized later, so each thread's reference to
    // its element stays valid. Each thread writes to its own element, which is why no lock is
    // needed.
    std::vector<std::vector<std::string>> listings(4);
    std::vector<std::thread> threads;
    for (auto& listing : listings)
        threads.emplace_back([&] {
            // Each thread has an instance of its own; what they share is the tree behind the
            // instances.
            MFSOutlook fs;
            fs.Open(Core::MPathString(kInbox.c_str()), "");
            for (bool more = fs.First(); more; more = fs.Next()) listing.emplace_back(fs.GetName().view());
        });
    // The listings may be read only after every thread has been joined; the checks below rely on
    // it.
    for (std::thread& thread : threads) thread.join();
    for (const auto& listing : listings) {
        ASSERT_EQ(listing.size(), 150u);
        EXPECT_EQ(listing[149], "m149;a@x;2024-01-01 00_00_00;149;00;.msg");
    }
}

// The index counts files, not messages: numbers 0 to 49 and 51 are dropped, so the two messages
// keep 50 and 52. The walk also has to pass fifty dropped entries before it finds its first one
// and must not take them for the end.
TEST_F(MailTree, EntriesThatAreNoMessagesAreDroppedAndKeepTheirIndex) {
    for (int i = 0; i < 50; ++i) world.AddFile("", "cur/" + Numbered(i), "no header\n");
    world.AddFile("", "new/" + Numbered(50), Message("first", "a@x", "1 Jan 2024 00:00"));
    world.AddFile("", "new/" + Numbered(51), "still none\n");
    world.AddFile("", "new/" + Numbered(52), Message("second", "a@x", "1 Jan 2024 00:00"));
    MFSOutlook fs;
    EXPECT_THAT(List(fs, kInbox), testing::ElementsAre("first;a@x;2024-01-01 00_00_00;50;10;.msg",
                                                       "second;a@x;2024-01-01 00_00_00;52;10;.msg"));
}

TEST_F(MailTree, AnInstanceOpenedBeforeAShutdownAnswersAsUnopened) {
    world.AddFile("", "cur/1:2,S", Message("kept", "a@x", "1 Jan 2024 00:00"));
    MFSOutlook fs;
    ASSERT_EQ(List(fs, kInbox).size(), 1u);
    // Kept as a number because the processor itself does not survive the shutdown. A generation
    // tells the two apart even if the new object should lie at the old address.
    const uint64_t old = Mail::GetCommandProcessor()->Generation();
    fs.Command("shutdown", "");
    EXPECT_FALSE(fs.First());
    EXPECT_EQ(fs.GetName(), Core::MString(""));
    EXPECT_EQ(fs.GetAttrib(), Core::MString(""));
    EXPECT_NE(Mail::GetCommandProcessor()->Generation(), old);
    // Opening again is enough to make the same instance usable; no new MFSOutlook is needed.
    EXPECT_THAT(List(fs, kInbox), testing::ElementsAre("kept;a@x;2024-01-01 00_00_00;0;00;.msg"));
    fs.Command("shutdown", "");
    fs.Command("shutdown", "");  // with none running: nothing
}

TEST_F(MailTree, ExistsAndOpenCompareNamesByTheirKeys) {
    world.AddFile("Work", "cur/1:2,S", Message("kept", "a@x", "1 Jan 2024 00:00"));
    MFSOutlook fs;
    const std::string work = "Agents/Microsoft Outlook/Mailbox/Work";
    // The index 5 and the flags "10" differ from the real 0 and "00", yet the message is found:
    // these two fields do not take part in the comparison. The sender does, so b@x in the next
    // line is not found.
    EXPECT_TRUE(fs.Exists(Core::MPathString((work + "/kept;a@x;2024-01-01 00_00_00;5;10;.msg").c_str())));
    EXPECT_FALSE(fs.Exists(Core::MPathString((work + "/kept;b@x;2024-01-01 00_00_00;0;00;.msg").c_str())));
    // Folder names are compared with their case. The path may start at the mailbox, without the
    // levels above it.
    EXPECT_FALSE(fs.Exists(Core::MPathString("Mailbox/work")));
    EXPECT_TRUE(fs.Exists(Core::MPathString("Mailbox/Work")));
    EXPECT_EQ(fs.Open(Core::MPathString("Mailbox/Later"), ""), -1);
    world.AddFolder("Later");
    EXPECT_EQ(fs.Open(Core::MPathString("Mailbox/Later"), ""), -1);  // the same path answers as before
    EXPECT_EQ(fs.Open(Core::MPathString("Mailbox/Work"), ""), 0);
    // Opened by the short path, the folder still answers its full one.
    EXPECT_EQ(fs.GetPath(), Core::MPathString("Agents/Microsoft Outlook/Mailbox/Work"));
    ASSERT_TRUE(fs.First());
    EXPECT_EQ(fs.GetAttrib(), Core::MString(""));
    EXPECT_GT(fs.GetSize(), 0);
    Core::MFileTime times[3];
    fs.GetTimes(times[0], times[1], times[2]);
    EXPECT_EQ(fs.GetValue("Icon"), Core::MString(""));
}

TEST_F(MailTree, StreamsUseTemporaryFilesOfTheirOwnAndRemoveThem) {
    const std::string text = Message("kept", "a@x", "1 Jan 2024 00:00");
    world.AddFile("", "cur/1:2,S", text);
    MFSOutlook fs;
    ASSERT_EQ(List(fs, kInbox).size(), 1u);
    const std::string folder = Mail::TempMessageFolder();
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The mask 07777 takes in the set-id and sticky bits too, so the folder must have exactly the
    // owner's rights and no special bit.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    std::vector<Core::MReference<Core::IByteStream>> streams;
    // Both streams read the same message and stay open together, so a shared temporary file would
    // show as one file instead of two.
    for (int i = 0; i < 2; ++i)
        streams.push_back(fs.OpenStream(Core::MPathString((kInbox + "/kept;a@x;2024-01-01 00_00_00;0;00;.msg").c_str()),
                                        "r"));
    // A directory is iterated in no set order; sorting puts the file with the lower number first,
    // as the comparison below needs.
    std::vector<stdfs::path> temps{stdfs::directory_iterator(folder), stdfs::directory_iterator()};
    std::sort(temps.begin(), temps.end());
    ASSERT_EQ(temps.size(), 2u);
    // Named from one counter of the process, which starts at 8724.
    auto number = [](const stdfs::path& temp) {
        const std::string name = temp.filename().string();
        EXPECT_TRUE(name.starts_with("olx81c728e7") && name.ends_with(".tmp")) << name;
        // The prefix has 11 characters and ".tmp" has 4, together the 15 taken off:
        // "olx81c728e78724.tmp" has 19, which leaves the 4 digits "8724".
        return std::stoul(name.substr(11, name.size() - 15));
    };
    // At least, not exactly, because other tests in the same process may have drawn numbers
    // before.
    EXPECT_GE(number(temps[0]), 8724u);
    EXPECT_EQ(number(temps[1]), number(temps[0]) + 1);
    ASSERT_EQ(::stat(temps[0].c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Ten bytes longer than the message, so that the count answered by Read is set by the end of
    // the text and not by the buffer.
    std::string read(text.size() + 10, '\0');
    EXPECT_EQ(streams[0]->Read(read.data(), static_cast<int64_t>(read.size())), static_cast<int64_t>(text.size()));
    // The handles are still held when the folder is checked, so the files must go at Close and not
    // only when the streams are destroyed.
    for (auto& stream : streams) stream->Close();
    EXPECT_TRUE(stdfs::is_empty(folder));
}

TEST_F(MailTree, ARestoreThatCannotBeDeliveredFailsItsClose) {
    MFSOutlook fs;
    Core::MReference<Core::IByteStream> out =
        fs.OpenStream(Core::MPathString((kInbox + "/lost;a@x;2024-01-01 00_00_00;0;00;.msg").c_str()), "cwo");
    const std::string text = Message("lost", "a@x", "1 Jan 2024 00:00");
    EXPECT_EQ(out->Write(text.data(), static_cast<int64_t>(text.size())), static_cast<int64_t>(text.size()));
    // Done after the writes have succeeded, so the failure can only come from the delivery at
    // Close. A plain file named "tmp" keeps the folder from being made anew, since nothing can be
    // created below it.
    stdfs::remove_all(world.Store() + "/tmp");
    CoreTest::WriteFile(world.Store() + "/tmp", "a file where the maildir needs its folder");
    const std::string failure = CoreTest::FailureText([&] { out->Close(); });
    EXPECT_THAT(failure, HasSubstr("56999265,"));
    EXPECT_THAT(failure, HasSubstr("Unable to restore the message"));
    // A failed delivery still removes its temporary file and leaves no partial message in "new".
    EXPECT_TRUE(stdfs::is_empty(Mail::TempMessageFolder()));
    EXPECT_TRUE(stdfs::is_empty(world.Store() + "/new"));
}

// Nothing is deleted: Delete raises its own id, "Not implemented" and the
// system's text of the thread's last error.
TEST_F(MailTree, DeleteIsRefusedInTheFormOfARaiseWithTheSystemText) {
    MFSOutlook fs;
    const Core::MPathString message((kInbox + "/lost;a@x;2024-01-01 00_00_00;0;00;.msg").c_str());
    const std::string refused = CoreTest::FailureText([&] { (void)fs.Delete(message); });
    EXPECT_EQ(refused.substr(0, refused.find("[MTID:")), "34219421,74458673,Not implemented, ");
    const std::string withError = CoreTest::FailureText([&] {
        // Set inside the lambda, directly before the call, so that nothing in between can change
        // it. The first call above expects no text after the last comma.
        errno = EACCES;
        (void)fs.Delete(message);
    });
    EXPECT_EQ(withError.substr(0, withError.find("[MTID:")),
              "34219421,74458673,Not implemented, " + Core::Platform::SystemErrorText(EACCES));
}

// An icon source that keeps the plain pictures it is given and numbers them
// from 100.
class RecordingIcons : public IFileIcons {
public:
    int AddIcon(const QImage& /*icon*/) override { return -1; }
    void AddImageList(Kit::ImageList* /*list*/) override {}
    // The number follows from the count after the push: the first picture gets 99 + 1 = 100, so
    // picture i of the vector has number 100 + i.
    int AddRgbaIcon(const Core::RgbaImage& icon) override {
        pictures.push_back(icon.pixels);
        EXPECT_TRUE(icon.IsComplete() && icon.width == 16 && icon.height == 16);
        return 99 + static_cast<int>(pictures.size());
    }
    std::vector<std::vector<uint8_t>> pictures;
};

// Replaces the source for the whole process; an empty handle takes it away.
void OfferIconSource(Core::MReference<Core::IObject> source) {
    Core::GetObjectRegistry()->Set(Core::RegistryNames::kSharedFileIcons, std::move(source));
}

// The values of the opened folder's entries under key, by name.
std::vector<std::pair<std::string, std::string>> Values(MFSOutlook& fs, const char* key) {
    std::vector<std::pair<std::string, std::string>> values;
    // Asking for a value is what adds an entry's icon, so the order of the listing decides which
    // number each icon gets.
    for (bool more = fs.First(); more; more = fs.Next())
        values.emplace_back(std::string(fs.GetName().view()), std::string(fs.GetValue(key).view()));
    return values;
}

// Runs last in this process: the icon table it fills stays filled.
TEST_F(MailTree, EachIconJoinsTheIconSourceOnceOneIsRegistered) {
    for (const char* folder : {"Work", "Sent", "Outbox", "Drafts", "Trash"}) world.AddFolder(folder);
    world.AddFile("", "cur/1:2,S", Message("one", "a@x", "1 Jan 2024 00:00"));
    world.AddFile("", "new/2", Message("two", "a@x", "1 Jan 2024 00:00"));
    MFSOutlook fs;
    ASSERT_EQ(fs.Open(Core::MPathString("Agents/Microsoft Outlook"), ""), 0);
    ASSERT_TRUE(fs.First());
    EXPECT_EQ(fs.GetValue("Icon"), Core::MString(""));  // no icon source: no icon, no failure
    OfferIconSource(Core::MReference<Core::IObject>());
    EXPECT_EQ(fs.GetValue("Icon"), Core::MString(""));  // an empty handle is none either

    // The test keeps a reference of its own, so it can read the pictures while the registry holds
    // the source.
    Core::MReference<RecordingIcons> icons(new RecordingIcons);
    OfferIconSource(Core::MReference<Core::IObject>(icons));
    EXPECT_EQ(fs.GetValue("requirement"), Core::MString(""));  // any key adds the mailbox's icon
    EXPECT_EQ(icons->pictures.size(), 1u);
    // The icon was added by the call for the other key, so this one answers its number and adds no
    // second picture.
    EXPECT_EQ(fs.GetValue("Icon"), Core::MString("100"));
    EXPECT_EQ(icons->pictures.size(), 1u);

    using Row = std::pair<std::string, std::string>;
    ASSERT_EQ(fs.Open(Core::MPathString("Mailbox"), ""), 0);
    EXPECT_THAT(Values(fs, "Icon"), testing::ElementsAre(Row{"Trash", "101"}, Row{"Drafts", "102"},
                                                         Row{"Inbox", "103"}, Row{"Outbox", "104"},
                                                         Row{"Sent", "105"}, Row{"Work", "106"}));
    ASSERT_EQ(fs.Open(Core::MPathString("Mailbox/Inbox"), ""), 0);
    // The message in "cur" and the one in "new" share one icon, so the number rises once for both.
    for (const auto& [name, icon] : Values(fs, "Icon")) EXPECT_EQ(icon, "107") << name;

    MFSOutlook other;  // a second instance finds every icon added
    ASSERT_EQ(other.Open(Core::MPathString("Mailbox"), ""), 0);
    EXPECT_EQ(Values(other, "Icon").back(), (Row{"Work", "106"}));
    // One for the mailbox, six for its folders and one for the messages: numbers 100 to 107.
    ASSERT_EQ(icons->pictures.size(), 8u);
    // Every icon number has a picture of its own.
    for (size_t i = 0; i < icons->pictures.size(); ++i)
        for (size_t j = i + 1; j < icons->pictures.size(); ++j)
            EXPECT_NE(icons->pictures[i], icons->pictures[j]) << "icons " << 100 + i << " and " << 100 + j;
    EXPECT_EQ(Mail::IconPicture(7).pixels, Mail::IconPicture(0).pixels);  // unused numbers show a folder
    // The registry belongs to the process, so the source is taken out of it again at the end.
    OfferIconSource(Core::MReference<Core::IObject>());
}

}  // namespace
