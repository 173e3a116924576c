// The roads of a restore through the staged job program, from an empty
// world: every form of "From" that the restore page, the README's main job
// and the scripts write, and a "From" that names no backup; then, for every
// format of backup, each part of it (the whole, a sub-folder, one file) to
// its original place and to another, with "From" as the restore page writes
// it and as the README's main job does; a second run after a change,
// incremental and total; and an empty backup. Every restore compares bytes.
#include "JobWorld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using E2E::JobText;
using E2E::JobWorld;

namespace {

constexpr char kReservedFolder[] = "cw20_a9f8002ac1372211";

// Whether some line of cairnstow.log at or after from holds part.
bool Logged(const JobWorld& world, const std::string& part, int from = 0) {
    return world.LogLine("cairnstow.log", part, from) >= 0;
}

int LogLength(const JobWorld& world) { return static_cast<int>(world.Log("cairnstow.log").size()); }

int CountLogged(const JobWorld& world, const std::string& part, int from) {
    int count = 0;
    for (int line = world.LogLine("cairnstow.log", part, from); line >= 0;
         line = world.LogLine("cairnstow.log", part, line + 1))
        ++count;
    return count;
}

// A small source of the encrypted archive backup (E2E::ArchiveBackup) in
// the world's "out/backup.cwa", and a copy of it as it was.
struct ArchiveOfASource {
    explicit ArchiveOfASource(JobWorld& world) : source(world.Path("src")), archive(world.Path("out/backup.cwa")) {
        E2E::WriteSampleFile(source + "/a.txt", 1000, 1);
        E2E::WriteSampleFile(source + "/sub dir/b.bin", 200000, 2);
        fs::copy(source, world.Path("pristine"), fs::copy_options::recursive);
        world.WriteJob("daily.xml", E2E::ArchiveBackup(world, source));
        EXPECT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");
    }
    std::string source;
    std::string archive;
};

// A restore of the whole archive into the world's "rest", with from as
// "From" and the sources as the README's main job writes them.
JobText WholeArchiveRestore(const JobWorld& world, const std::string& archive, const std::string& from) {
    JobText restore("_restore");
    restore.Set("From", from);
    restore.Include("cwa://" + archive);
    restore.Set("Targets/001/Location", "file://" + world.Path("rest"));
    restore.Set("Targets/001/TargetType", "Alternate Location");
    restore.Set("Settings/Security/Password", E2E::kArchivePassword);
    return restore;
}

// A format of backup as the target page writes it.
struct Format {
    const char* name;
    const char* format;            // "Format": "cwa" or "NATIVE"
    const char* compression;       // "CompressionLevel" of an archive
    const char* security;          // "SecurityLevel" of an archive
    bool password;                 // with E2E::kArchivePassword
    const char* split;             // "Size" of a volume; "" for one volume
    bool archive() const { return std::string(format) != "NATIVE"; }
};

void PrintTo(const Format& format, std::ostream* out) { *out << format.name; }

enum class Part { Whole, SubFolder, OneFile };
enum class Place { Original, Alternate };
// "From" as the restore page writes it (the backup's root: Core::BackupRootUrl
// of the name chosen, "cwa://" and the archive file, or the folder's path)
// with the sources its tree selects (the backup's URL, then the levels of
// the backed-up path); or as the README's main job writes it (the file's
// "file://" URL) with the sources that scripts/job-text.sh writes.
enum class From { RestorePage, FileUrl };

const char* NameOf(Part part) {
    return part == Part::Whole ? "whole backup" : part == Part::SubFolder ? "sub-folder" : "one file";
}

// The part's path below the source; "" for the whole backup.
std::string PathOf(Part part) {
    return part == Part::Whole ? "" : part == Part::SubFolder ? "sub dir" : "sub dir/deeper/big.bin";
}

std::vector<std::string> Components(const std::string& path) {
    std::vector<std::string> parts;
    for (const auto& part : fs::path(path))
        if (part != "/") parts.push_back(part.string());
    return parts;
}

size_t FileCount(const std::string& folder) {
    size_t count = 0;
    if (fs::exists(folder))
        for (const auto& entry : fs::recursive_directory_iterator(folder)) count += entry.is_regular_file() ? 1 : 0;
    return count;
}

// The files of source below part, at their places below a folder of their own.
void CopyPart(const std::string& source, Part part, const std::string& into) {
    fs::create_directories(into);
    if (part == Part::Whole) {
        fs::copy(source, into, fs::copy_options::recursive);
        return;
    }
    const fs::path inside = fs::path(into) / PathOf(part);
    fs::create_directories(inside.parent_path());
    fs::copy(fs::path(source) / PathOf(part), inside, fs::copy_options::recursive);
}

class RestoreRoad : public ::testing::TestWithParam<Format> {
protected:
    // The source: files at the top, in a folder with letters beyond ASCII,
    // and in a sub-folder with a blank in its name whose deeper file is
    // large enough to cross from one volume of a split backup into the next.
    void MakeSource() {
        E2E::WriteSampleFile(source + "/a.txt", 1000, 1);
        E2E::WriteSampleFile(source + "/Grüße/ö.txt", 3000, 2);
        E2E::WriteSampleFile(source + "/sub dir/c.txt", 500, 3);
        E2E::WriteSampleFile(source + "/sub dir/deeper/big.bin", 2500000, 4);
    }

    // The backup job as the editor writes it, into the world's "out".
    JobText BackupJob() const {
        const Format& format = GetParam();
        JobText job("daily");
        job.Set("Targets/001/Location", "file://" + world.Path("out"));
        if (format.archive()) job.Set("Targets/001/File", "backup.cwa");
        job.Set("Targets/001/Format", format.format);
        if (*format.split != '\0') job.Set("Targets/001/Size", format.split);
        if (format.archive()) {
            job.Set("Settings/Compression/CompressionLevel", format.compression);
            job.Set("Settings/Security/SecurityLevel", format.security);
            if (format.password) job.Set("Settings/Security/Password", E2E::kArchivePassword);
        }
        job.Include(source);
        return job;
    }

    void BackUp(const JobText& job) {
        world.WriteJob("daily.xml", job);
        ASSERT_EQ(world.RunJob({"daily.xml"}, 120000), 0) << world.LogText("cairnstow.log");
    }

    // What a restore opens, in order: the archive's volumes, or the folder.
    std::vector<std::string> Volumes() const {
        if (!GetParam().archive()) return {world.Path("out")};
        std::vector<std::string> volumes{world.Path("out/backup.cwa")};
        for (int n = 2; n < 10; ++n) {
            const std::string volume = world.Path("out/backup-part00" + std::to_string(n) + ".cwa");
            if (!fs::exists(volume)) break;
            volumes.push_back(volume);
        }
        return volumes;
    }

    // The restore job of part of the backup in volume, as from writes it,
    // to place (the alternate place is the folder alternate).
    JobText RestoreJob(const std::string& volume, From from, Part part, Place place,
                       const std::string& alternate) const {
        JobText restore("_restore");
        const std::string original = part == Part::Whole ? source : source + "/" + PathOf(part);
        if (from == From::RestorePage) {
            const std::string url = GetParam().archive() ? "cwa://" + volume : volume;
            restore.Set("From", url);
            std::vector<std::string> levels{url};
            if (part != Part::Whole)
                for (const std::string& level : Components(original)) levels.push_back(level);
            restore.IncludeLevels(levels);
        } else {
            restore.Set("From", "file://" + volume);
            const std::string inside = (GetParam().archive() ? "cwa://" : "file://") + volume;
            restore.Include(part == Part::Whole ? inside : inside + original);
        }
        if (place == Place::Original) {
            restore.Set("Targets/001/TargetType", "Original Location");
        } else {
            restore.Set("Targets/001/Location", "file://" + alternate);
            restore.Set("Targets/001/TargetType", "Alternate Location");
        }
        if (GetParam().password) restore.Set("Settings/Security/Password", E2E::kArchivePassword);
        return restore;
    }

    // Restores part from every volume of the backup in turn, as long as the
    // one restored last says that more parts follow; answers how many.
    size_t RestoreEveryVolume(From from, Part part, Place place, const std::string& alternate) {
        const std::vector<std::string> volumes = Volumes();
        size_t restored = 0;
        for (const std::string& volume : volumes) {
            SCOPED_TRACE(volume);
            world.WriteJob("_restore.xml", RestoreJob(volume, from, part, place, alternate));
            EXPECT_EQ(world.RunJob({"_restore.xml"}, 120000), 0) << world.LogText("cairnstow.log");
            restored += 1;
            if (world.StatusValue("_restore.status", "IsSplit") != "1") break;
        }
        return restored;
    }

    // The files of the restored part, at their places in the source below
    // the folder restoredAt, are those of expected, and nothing more is in
    // place; the backup's own files are nowhere.
    void ExpectRestored(const std::string& expected, const std::string& restoredAt, const std::string& place) {
        std::string why;
        EXPECT_TRUE(E2E::SameTree(expected, restoredAt + source, why)) << why;
        EXPECT_EQ(FileCount(place), FileCount(expected)) << "only the part chosen";
        for (const std::string& folder : {std::string(), place, restoredAt + source})
            EXPECT_FALSE(fs::exists(folder + "/" + kReservedFolder)) << folder;
    }

    // Where the source lands below an alternate place: an archive names
    // each source folder by its backed-up path, a plain folder by the path
    // of its copy, the backup folder's own path in front.
    std::string AlternateRoot(const std::string& alternate) const {
        return GetParam().archive() ? alternate : alternate + world.Path("out");
    }

    JobWorld world{E2E::WorldStart::FreshInstall};
    const std::string source = world.Path("src");
};

const Format kFormats[] = {
    {"Archive", "cwa", "Normal", "None", false, ""},
    {"EncryptedArchive", "cwa", "Normal", "High", true, ""},
    {"SplitArchive", "cwa", "None", "None", false, "6MB"},
    {"PlainFolder", "NATIVE", "", "", false, ""},
};

}  // namespace

// The forms besides the restore page's and the README's (RestoreRoad walks
// those): each names the archive file, or (the last) a place that holds no
// backup, where the restore reads the backup's own files in the archive its
// sources lie in.
TEST(RestoreFrom, EveryOtherFormThatNamesTheArchiveOrNothingThereRestoresIt) {
    JobWorld world{E2E::WorldStart::FreshInstall};
    const ArchiveOfASource backup(world);
    const std::string forms[] = {
        "cwa://file://" + backup.archive,  // the archive file system on the local file
        backup.archive,                    // a plain path
        "file://" + world.Path("nowhere"),
    };
    for (const std::string& from : forms) {
        SCOPED_TRACE(from);
        fs::remove_all(world.Path("rest"));
        const int before = LogLength(world);
        world.WriteJob("_restore.xml", WholeArchiveRestore(world, backup.archive, from));
        EXPECT_EQ(world.RunJob({"_restore.xml"}), 0) << world.LogText("cairnstow.log");
        EXPECT_TRUE(Logged(world, "RESTORE STATUS(282): Restore Completed", before)) << world.LogText("cairnstow.log");
        EXPECT_FALSE(Logged(world, "WARNING(", before)) << world.LogText("cairnstow.log");
        std::string why;
        EXPECT_TRUE(E2E::SameTree(world.Path("pristine"), world.Path("rest") + backup.source, why)) << why;
        EXPECT_FALSE(fs::exists(world.Path("rest") + "/" + kReservedFolder));
    }
}

TEST(RestoreFrom, AFromThatNamesNoBackupFailsAtTheStartWithOneErrorNamingIt) {
    JobWorld world{E2E::WorldStart::FreshInstall};
    const ArchiveOfASource backup(world);
    for (const std::string& from : {std::string(""), "cwa://" + world.Path("out")}) {
        SCOPED_TRACE("From: '" + from + "'");
        const int before = LogLength(world);
        world.WriteJob("_restore.xml", WholeArchiveRestore(world, backup.archive, from));
        EXPECT_EQ(world.RunJob({"_restore.xml"}), 1);
        EXPECT_EQ(CountLogged(world, "ERROR(", before), 1) << world.LogText("cairnstow.log");
        EXPECT_TRUE(Logged(world, "From names no backup: '" + from + "'", before)) << world.LogText("cairnstow.log");
        EXPECT_TRUE(Logged(world, "RESTORE STATUS(382): Restore Failed", before)) << world.LogText("cairnstow.log");
        EXPECT_FALSE(fs::exists(world.Path("rest")));
    }
}

// One backup serves every row: each restores into an empty place and
// compares what came back with the part of the source it chose.
TEST_P(RestoreRoad, EveryPartComesBackToEitherPlaceWithEitherFrom) {
    MakeSource();
    for (Part part : {Part::Whole, Part::SubFolder, Part::OneFile})
        CopyPart(source, part, world.Path(std::string("expected/") + NameOf(part)));
    ASSERT_NO_FATAL_FAILURE(BackUp(BackupJob()));
    const bool split = *GetParam().split != '\0';
    if (split) {
        ASSERT_GE(Volumes().size(), 2u) << "the split backup spans volumes";
    }

    int row = 0;
    for (From from : {From::RestorePage, From::FileUrl})
        for (Part part : {Part::Whole, Part::SubFolder, Part::OneFile})
            for (Place place : {Place::Original, Place::Alternate}) {
                row += 1;
                SCOPED_TRACE(std::string(NameOf(part)) + " to the " +
                             (place == Place::Original ? "original" : "alternate") + " place, From as " +
                             (from == From::RestorePage ? "the restore page" : "the README's main job") + " writes it");
                const std::string alternate = world.Path("rest" + std::to_string(row));
                if (place == Place::Original) fs::remove_all(source);
                const int before = LogLength(world);
                const size_t volumes = RestoreEveryVolume(from, part, place, alternate);
                EXPECT_EQ(volumes, Volumes().size()) << "every volume is a part of the backup";
                EXPECT_EQ(CountLogged(world, "RESTORE STATUS(282): Restore Completed", before), int(volumes))
                    << world.LogText("cairnstow.log");
                EXPECT_FALSE(Logged(world, "WARNING(", before)) << world.LogText("cairnstow.log");
                const std::string expected = world.Path(std::string("expected/") + NameOf(part));
                if (!split) {
                    EXPECT_TRUE(Logged(world, "  Files: " + std::to_string(FileCount(expected)) + "  Time: ", before))
                        << world.LogText("cairnstow.log");
                }
                if (place == Place::Original)
                    ExpectRestored(expected, "", source);
                else
                    ExpectRestored(expected, AlternateRoot(alternate), alternate);
            }
}

// An incremental run after a change backs up only what changed, a total run
// everything as it is now; each backup restores to exactly that.
TEST_P(RestoreRoad, ASecondRunAfterAChangeRestoresWhatItBackedUp) {
    MakeSource();
    ASSERT_NO_FATAL_FAILURE(BackUp(BackupJob()));
    E2E::WriteSampleFile(source + "/sub dir/c.txt", 700, 5);
    E2E::WriteSampleFile(source + "/Grüße/neu.txt", 300, 6);

    JobText incremental = BackupJob();
    incremental.Set("Settings/Backup/BackupType", "Incremental");
    ASSERT_NO_FATAL_FAILURE(BackUp(incremental));
    {
        SCOPED_TRACE("incremental");
        const std::string changed = world.Path("expected/changed");
        if (GetParam().archive()) {
            // The archive holds only what changed.
            for (const char* file : {"sub dir/c.txt", "Grüße/neu.txt"}) {
                fs::create_directories((fs::path(changed) / file).parent_path());
                fs::copy_file(fs::path(source) / file, fs::path(changed) / file);
            }
        } else {
            // The folder holds the earlier copies and what changed over them.
            fs::create_directories(changed);
            fs::copy(source, changed, fs::copy_options::recursive);
        }
        RestoreEveryVolume(From::RestorePage, Part::Whole, Place::Alternate, world.Path("rest-incremental"));
        ExpectRestored(changed, AlternateRoot(world.Path("rest-incremental")), world.Path("rest-incremental"));
    }

    E2E::WriteSampleFile(source + "/a.txt", 1500, 7);
    ASSERT_NO_FATAL_FAILURE(BackUp(BackupJob()));
    {
        SCOPED_TRACE("total");
        RestoreEveryVolume(From::FileUrl, Part::Whole, Place::Alternate, world.Path("rest-total"));
        ExpectRestored(source, AlternateRoot(world.Path("rest-total")), world.Path("rest-total"));
    }
}

TEST_P(RestoreRoad, AnEmptyBackupRestoresNoFileAndSaysSo) {
    fs::create_directories(source);
    ASSERT_NO_FATAL_FAILURE(BackUp(BackupJob()));
    const int before = LogLength(world);
    world.WriteJob("_restore.xml", RestoreJob(Volumes().front(), From::RestorePage, Part::Whole, Place::Alternate,
                                              world.Path("rest")));
    EXPECT_EQ(world.RunJob({"_restore.xml"}), 0) << world.LogText("cairnstow.log");
    EXPECT_TRUE(Logged(world, "RESTORE WARNING(572): No Files Selected", before)) << world.LogText("cairnstow.log");
    EXPECT_TRUE(Logged(world, "  Files: 0  Time: ", before)) << world.LogText("cairnstow.log");
    EXPECT_EQ(FileCount(world.Path("rest")), 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, RestoreRoad, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });
