// The shared pieces of the driver contract: last-error codes and their texts,
// speed factors and media names.
#include "DiscError.h"
#include "StorageDevice.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace {

// Pins the numbers and texts that drivers and the handler exchange: errno values to codes and back
// to texts, the last error of a thread, speed bits to factors, media codes to names. The tests
// call the shared functions directly, with no device or driver library in between.
TEST(DiscErrorTest, ErrnoValuesMapToTheirCodesAndKeepTheSystemText) {
    struct Case {
        int errnoValue;
        uint32_t code;
    };
    for (const Case c : {Case{EACCES, 5}, Case{EPERM, 5}, Case{ENOENT, 2}, Case{ENOSPC, 112}, Case{EROFS, 19},
                         Case{EEXIST, 80}, Case{EMFILE, 4}, Case{ENOTSUP, 50}, Case{EIO, 29}}) {
        EXPECT_EQ(Disc::CodeFromErrno(c.errnoValue), c.code) << std::strerror(c.errnoValue);
        // EPERM shares its code with EACCES, whose text the code carries.
        if (c.errnoValue != EPERM) {
            EXPECT_EQ(Disc::ErrorText(c.code), std::strerror(c.errnoValue));
        }
    }
    // The number for ELOOP is left open. It only has to differ from 0, which stands for no error,
    // and to lead back to the same text.
    const uint32_t other = Disc::CodeFromErrno(ELOOP);
    EXPECT_NE(other, 0u);
    EXPECT_EQ(Disc::ErrorText(other), std::strerror(ELOOP)) << "an errno without a code of its own keeps its text";
    EXPECT_EQ(Disc::CodeFromErrno(0), 0u);
    EXPECT_EQ(Disc::ErrorText(0), "");
    EXPECT_FALSE(Disc::ErrorText(Disc::kErrorMediaUnavailable).empty());
}

TEST(DiscErrorTest, EachThreadHasItsOwnLastError) {
    Disc::SetLastError(Disc::kErrorWriteFault);
    // Starts at 1 so that the 0 expected below can only come from the new thread.
    uint32_t seen = 1;
    std::thread([&] { seen = Disc::GetLastError(); }).join();
    EXPECT_EQ(seen, 0u);
    EXPECT_EQ(Disc::GetLastError(), Disc::kErrorWriteFault);
}

TEST(DriverContractTest, SpeedBitsSelectTheirFactorAndAnythingElseSelectsOne) {
    EXPECT_EQ(WriteSpeedFactor(0x1), 1);
    EXPECT_EQ(WriteSpeedFactor(0x400), 20);
    EXPECT_EQ(WriteSpeedFactor(0x10000), 52);
    EXPECT_EQ(WriteSpeedFactor(0x20000), 1);
    // Factors do not follow the position of the bit: 0x400 and 0x4000000 both give 20, while
    // 0x20000 between them gives 1.
    EXPECT_EQ(WriteSpeedFactor(0x4000000), 20);
    // Several bits at once, here 1 + 2 + 4, have to give factor 1, as no bit at all does.
    EXPECT_EQ(WriteSpeedFactor(7), 1);
    EXPECT_EQ(WriteSpeedFactor(0), 1);
}

TEST(DriverContractTest, MediaTypeCodesHaveTheirNames) {
    EXPECT_EQ(std::string(MediaTypeName(1).c_str()), "CD-ROM");
    EXPECT_EQ(std::string(MediaTypeName(9).c_str()), "DVD-RW");
    EXPECT_EQ(std::string(MediaTypeName(12).c_str()), "DVD+R Dual Layer");
    EXPECT_EQ(std::string(MediaTypeName(15).c_str()), "DDCD-RW");
    // Codes without a name keep their number in the text, so 16 stays recognisable.
    EXPECT_EQ(std::string(MediaTypeName(16).c_str()), "16:Unknown");
    EXPECT_EQ(std::string(MediaTypeName(0).c_str()), "0:Unknown");
}

}  // namespace
