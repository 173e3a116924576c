// The burning driver as the storage handler loads it, on image drives; what
// it burns is read back by xorriso, an independent reader.
#include "DiscError.h"
#include "IsolatedRegistry.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "Platform/ProcessLauncher.h"
#include "Platform/System.h"
#include "StorageDevice.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// The driver library, loaded once for the whole run as the handler loads it.
struct Driver {
    Driver() {
        const std::string path = std::string(Core::Platform::ExecutableFolder()) + "File/storage_burn.so";
        // RTLD_NOW resolves every symbol at load time, so a library with an unresolved function
        // fails here and not in the middle of a test.
        library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        // The three function pointers then stay null, which SetUp checks before it calls through
        // them.
        if (library == nullptr) return;
        name = reinterpret_cast<StorageDllNameFn>(::dlsym(library, "_DLL_Name"));
        create = reinterpret_cast<StorageCreateDeviceFn>(::dlsym(library, "_CreateDevice"));
        destroy = reinterpret_cast<StorageDestroyDeviceFn>(::dlsym(library, "_DestroyDevice"));
    }
    void* library = nullptr;
    StorageDllNameFn name = nullptr;
    StorageCreateDeviceFn create = nullptr;
    StorageDestroyDeviceFn destroy = nullptr;
};

Driver& TheDriver() {
    // The object is deliberately never deleted, and nothing unloads the library, so the function
    // pointers and the code behind each device stay valid until the process ends.
    static Driver* driver = new Driver;
    return *driver;
}

class BurnDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry is isolated before the image drives are written to it, and both are done
        // before a device is created that may read them.
        CoreTest::IsolateProcessRegistryInTemp();
        ASSERT_NE(TheDriver().create, nullptr) << ::dlerror();
        // The / binds tighter than the +, so the value becomes
        // "img0:=<folder>/disc.iso;img1:=<folder>/other.iso".
        SetImageDrives("img0:=" + image + ";img1:=" + folder / "other.iso");
        device.reset(TheDriver().create());
        device->SetTempPath((folder.Path() + "/").c_str());
    }
    void TearDown() override { device.reset(); }

    static void SetImageDrives(const std::string& value) {
        Core::GetObjectRegistry()->SetString("config/cdw/image_drives", value.c_str());
    }
    static void Write(const std::string& path, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before a test lists it.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Burns the listed files and waits for the job; the job's outcome.
    bool Burn() {
        if (!device->EndSession()) return false;
        device->WaitForCompletion();
        // Progress has to run before the last error is read, because it also sets that error; 100
        // alone does not tell a good burn from a failed one.
        const int progress = device->Progress();
        return progress == 100 && Disc::GetLastError() == Disc::kErrorSuccess;
    }
    // The file at path inside the image, as xorriso extracts it (the device
    // lets the image go first: the kit locks the drives it holds).
    std::string Extract(const std::string& path) {
        // No drive is open after this, so a test extracts only once it has finished with the
        // device, or opens the drive again.
        device->Close();
        // Each extraction gets a new name (extracted1, extracted2), so the output of an earlier
        // call cannot pass for this one's.
        const std::string out = folder / ("extracted" + std::to_string(++extractions));
        const int status = Core::Platform::RunAndWait({"xorriso", "-report_about", "FAILURE", "-osirrox", "on", "-indev", image,
                                                       "-extract", path, out});
        // The marker differs from any content the tests expect, so a failed extraction shows up in
        // the comparison.
        return status == 0 ? CoreTest::ReadFile(out) : "<xorriso failed>";
    }

    // The device goes back to the library that created it, rather than being deleted with the test
    // program's own delete.
    struct Destroy {
        void operator()(StorageDevice* d) const { TheDriver().destroy(d); }
    };
    // The order of these members matters: image is built from folder, and device is destroyed
    // before folder because it is declared after it.
    CoreTest::TempFolder folder;
    const std::string image = folder / "disc.iso";
    std::unique_ptr<StorageDevice, Destroy> device;
    int extractions = 0;
};

TEST_F(BurnDriverTest, FreshDeviceListsImageDrivesAndHasNoDriveOpen) {
    EXPECT_STREQ(TheDriver().name(), "storage_burn");
    EXPECT_FALSE(device->MediaReady());
    EXPECT_EQ(Disc::GetLastError(), Disc::kErrorInvalidDrive);
    EXPECT_EQ(device->Progress(), 100);
    EXPECT_STREQ(device->MediaID().c_str(), "NEW");
    const int count = device->DeviceCount();
    ASSERT_GE(count, 2);
    // Image drives are expected last, in the order of the registry value, so the test counts from
    // the end: with one real drive the count is 3 and img0: has index 1.
    EXPECT_STREQ(device->DeviceName(count - 2).c_str(), "img0:");
    EXPECT_EQ(device->DeviceDesc(count - 2).c_str(), image);
    EXPECT_EQ(device->Open("IMG9:"), -1);
    EXPECT_STREQ(device->DeviceName(-1).c_str(), "");
}

TEST_F(BurnDriverTest, ImageIsAnEmptyRewritableDvdUntilBurnt) {
    // The upper-case name must find the drive configured as img0:, so names match regardless of
    // case.
    const int index = device->Open("IMG0:");
    ASSERT_GE(index, 0);
    EXPECT_TRUE(device->MediaReady());
    EXPECT_STREQ(device->MediaType().c_str(), "DVD+RW");
    EXPECT_EQ(device->SupportedMediaTypes(), MediaKind::kDvdPlusRw);
    EXPECT_TRUE(device->MediaWriteable());
    EXPECT_GT(device->FreeSpace(), 0);
    EXPECT_EQ(device->FileCount(), 0);
    EXPECT_EQ(device->Open("img0:"), index) << "the open drive stays open";
}

TEST_F(BurnDriverTest, FilesRefusedBeforeAnythingBurns) {
    ASSERT_GE(device->Open("img0:"), 0);
    const std::string missing = folder / "missing.cwa";
    EXPECT_FALSE(device->OpenFile(missing.c_str()));
    EXPECT_EQ(Disc::GetLastError(), Disc::kErrorFileNotFound);
    EXPECT_FALSE(std::filesystem::exists(missing)) << "opening for reading creates nothing";

    Write(folder / "a/backup.cwa", "one");
    Write(folder / "b/backup.cwa", "two");
    EXPECT_TRUE(device->AddFile((folder / "a/backup.cwa").c_str()));
    // The two paths differ, but both reduce to the key backup.cwa.
    EXPECT_FALSE(device->AddFile((folder / "b/backup.cwa").c_str()));
    EXPECT_EQ(Disc::GetLastError(), Disc::kErrorFileExists);
    EXPECT_FALSE(device->CreateFileA("backup.cwa", 0));
    EXPECT_EQ(Disc::GetLastError(), Disc::kErrorFileExists);

    EXPECT_TRUE(device->CreateFileA("staged.cwa", 0));
    // The first staged file is still open for writing, and the device holds one such file at a
    // time.
    EXPECT_FALSE(device->CreateFileA("second.cwa", 0));
    EXPECT_EQ(Disc::GetLastError(), Disc::kErrorTooManyOpenFiles);
    EXPECT_TRUE(device->DeleteFileA("staged.cwa"));
    EXPECT_FALSE(std::filesystem::exists(folder / "staged.cwa"));
    EXPECT_FALSE(device->DeleteFileA("backup.cwa")) << "only staged copies are deleted";
    EXPECT_TRUE(std::filesystem::exists(folder / "a/backup.cwa"));
}

TEST_F(BurnDriverTest, SessionsGrowTheImageAndKeepEarlierFiles) {
    ASSERT_GE(device->Open("img0:"), 0);
    // The 5 extra bytes leave the last 2048-byte sector partly filled (1536 full sectors and 5
    // bytes), so a wrong length at the end would show.
    std::string big(3 * 1024 * 1024 + 5, '\0');
    // The pattern repeats every 251 bytes, which does not divide 2048, so neighbouring sectors
    // differ and a lost or doubled sector changes the content.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 % 251);
    Write(folder / "first/backup.cwa", big);
    Write(folder / "copies/kept/old.cwa", "an older archive in a folder");
    ASSERT_TRUE(device->AddFile((folder / "first/backup.cwa").c_str()));
    // Only the folder's last name is kept: it lands in the image as /kept, not /copies/kept.
    ASSERT_TRUE(device->AddFile((folder / "copies/kept").c_str()));
    ASSERT_TRUE(Burn());
    EXPECT_EQ(device->FileCount(), 0) << "the list empties after a burn";

    ASSERT_TRUE(device->RefreshMediaFileList());
    EXPECT_EQ(device->FileCount(), 1) << "folders are not listed";
    EXPECT_FALSE(device->AddFile((folder / "first/backup.cwa").c_str())) << "a name on the medium";
    EXPECT_EQ(Disc::GetLastError(), Disc::kErrorFileExists);
    EXPECT_TRUE(device->EndSession()) << "nothing new to burn";
    EXPECT_EQ(device->Progress(), 100);

    Write(folder / "second/next.cwa", "second session");
    ASSERT_TRUE(device->AddFile((folder / "second/next.cwa").c_str()));
    ASSERT_TRUE(Burn());
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing 3 MiB of binary data. The file
    // comes from the first session, so it also proves that the second one kept it.
    EXPECT_TRUE(Extract("/backup.cwa") == big);
    EXPECT_EQ(Extract("/kept/old.cwa"), "an older archive in a folder");
    EXPECT_EQ(Extract("/next.cwa"), "second session");
}

TEST_F(BurnDriverTest, EraseEmptiesTheImageAndJobsExcludeEachOther) {
    ASSERT_GE(device->Open("img0:"), 0);
    // The size has to keep the burn running while the next two calls are made; with a tiny file
    // the job could end first and they would not be refused.
    Write(folder / "big.cwa", std::string(48 * 1024 * 1024, 'x'));
    ASSERT_TRUE(device->AddFile((folder / "big.cwa").c_str()));
    ASSERT_TRUE(device->EndSession());
    EXPECT_FALSE(device->Erase(true));
    EXPECT_EQ(Disc::GetLastError(), Disc::kErrorAccessDenied);
    EXPECT_FALSE(device->EndSession());
    EXPECT_EQ(Disc::GetLastError(), Disc::kErrorAccessDenied);
    device->WaitForCompletion();
    EXPECT_EQ(device->Progress(), 100);
    // The refused calls left access denied behind; success here shows that they did not spoil the
    // running job's outcome.
    EXPECT_EQ(Disc::GetLastError(), Disc::kErrorSuccess);

    ASSERT_TRUE(device->Erase(false));
    device->WaitForCompletion();
    // The image is cut to zero bytes but must still exist, since file_size throws for a missing
    // file.
    EXPECT_EQ(std::filesystem::file_size(image), 0u);
    ASSERT_TRUE(device->RefreshMediaFileList());
    EXPECT_EQ(device->FileCount(), 0);
    EXPECT_TRUE(device->MediaReady());
}

TEST_F(BurnDriverTest, CloseDuringABurnCancelsAndWaits) {
    ASSERT_GE(device->Open("img0:"), 0);
    Write(folder / "big.cwa", std::string(64 * 1024 * 1024, 'y'));
    ASSERT_TRUE(device->AddFile((folder / "big.cwa").c_str()));
    ASSERT_TRUE(device->EndSession());
    device->Close();
    EXPECT_EQ(device->Progress(), 100);
    EXPECT_FALSE(device->MediaReady());
    EXPECT_TRUE(std::filesystem::exists(folder / "big.cwa")) << "a listed local file is never deleted";
}

// A burn onto an image whose file system is full fails, and the failure
// stays the device's outcome: 100 with a write fault, never a plain 100.
TEST_F(BurnDriverTest, FailedBurnStaysFailed) {
    const std::string small = folder / "small";
    std::filesystem::create_directories(small);
    // Mounting needs privileges that a plain user lacks, so the test is skipped there, before the
    // unmount guard exists.
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0) GTEST_SKIP() << "cannot mount a small tmpfs here";
    struct Unmount {
        std::string path;
        // The guard runs when the test body ends, before TearDown destroys the device, which may
        // still hold the image open; MNT_DETACH lets the unmount succeed even then, where a plain
        // one would report busy.
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{small};
    SetImageDrives("img0:=" + small + "/disc.iso");
    // SetUp's device was created with the earlier drive list, so a new one is made after the
    // change.
    device.reset(TheDriver().create());
    ASSERT_GE(device->Open("img0:"), 0);
    // The source lies outside the small mount, and its 2 MiB are eight times what the 256 KiB
    // there can hold.
    Write(folder / "backup.cwa", std::string(2 * 1024 * 1024, 'z'));
    ASSERT_TRUE(device->AddFile((folder / "backup.cwa").c_str()));
    EXPECT_FALSE(Burn());
    EXPECT_EQ(device->Progress(), 100);
    EXPECT_EQ(Disc::GetLastError(), Disc::kErrorWriteFault);
    EXPECT_EQ(device->Progress(), 100);
    EXPECT_EQ(Disc::GetLastError(), Disc::kErrorWriteFault) << "asked again, still failed";
}

}  // namespace
