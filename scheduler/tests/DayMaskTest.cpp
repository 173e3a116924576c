// The calendar day masks as the schedule page reaches them: looked up by name
// in the library loaded by its absolute path.
#include "Platform/System.h"
#include "ScheduleDays.h"
#include "ScheduleTestSupport.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using SchedTest::At;

// Loads the schedule library, looks up its three list functions by name and checks the day masks
// they write. A mask holds one character for each day from the first date on, '1' where the
// schedule runs and '0' where it does not. The helpers Daily, Weekly and Monthly turn a text into
// the first moment, expect a return value of 0 and hand back the shared buffer as a string. SetUp
// must have found the functions before a helper is called.
class DayMaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        // RTLD_NOW resolves the library's symbols here, so an unresolved function fails the load
        // and not a later call.
        library = ::dlopen((Core::Platform::ExecutableFolder() + "libschedcore.so").c_str(), RTLD_NOW);
        ASSERT_NE(library, nullptr) << ::dlerror();
        daily = reinterpret_cast<DailyScheduleListFunc>(::dlsym(library, "daily_schedule_list"));
        weekly = reinterpret_cast<WeeklyScheduleListFunc>(::dlsym(library, "weekly_schedule_list"));
        monthly = reinterpret_cast<MonthlyScheduleListFunc>(::dlsym(library, "monthly_schedule_list"));
        ASSERT_TRUE(daily && weekly && monthly);
        // The filler makes a byte written past the mask's end visible.
        std::memset(buffer, 'x', sizeof buffer);
    }
    void TearDown() override { ::dlclose(library); }

    // The default window is wide enough to hide no day, so a test names dates only when the window
    // is its subject.
    std::string Daily(const char* first, int count, const char* weekdays, const char* weekends,
                      const char* begin = "1900-01-01", const char* end = "2100-12-31", const char* start = "10:00:00") {
        EXPECT_EQ(daily(At(first), count, weekdays, weekends, begin, end, start, buffer), 0);
        return buffer;
    }
    std::string Weekly(const char* first, int count, const char* days) {
        EXPECT_EQ(weekly(At(first), count, "1900-01-01", "2100-12-31", "10:00:00", days, buffer), 0);
        return buffer;
    }
    std::string Monthly(const char* first, int count, const char* days) {
        EXPECT_EQ(monthly(At(first), count, "1900-01-01", "2100-12-31", "10:00:00", days, buffer), 0);
        return buffer;
    }

    // The three pointers below lead into this library and are valid only until TearDown closes it.
    void* library = nullptr;
    DailyScheduleListFunc daily = nullptr;
    WeeklyScheduleListFunc weekly = nullptr;
    MonthlyScheduleListFunc monthly = nullptr;
    char buffer[1000];
};

TEST_F(DayMaskTest, DailyCountsTheFirstDayUntilItsStartTime) {
    EXPECT_EQ(Daily("2026-12-15 09:00:00", 3, "1", "1"), "111");
    // At 10:30 the 10:00 start has passed, which costs the first day only; later days count whole.
    EXPECT_EQ(Daily("2026-12-15 10:30:00", 3, "1", "1"), "011");
    EXPECT_EQ(Daily("2026-12-15 10:00:00", 1, "1", "1"), "1") << "the start time itself has not passed";
}

TEST_F(DayMaskTest, DailyWeekdaysAndWeekends) {
    // From Tuesday 2026-12-15: Tue Wed Thu Fri Sat Sun Mon.
    EXPECT_EQ(Daily("2026-12-15 09:00:00", 7, "1", "0"), "1111001");
    // Saturday and Sunday are the fifth and sixth days from a Tuesday.
    EXPECT_EQ(Daily("2026-12-15 09:00:00", 7, "0", "1"), "0000110");
    EXPECT_EQ(Daily("2026-12-15 09:00:00", 7, "0", ""), "0000000");
}

TEST_F(DayMaskTest, WeeklyMondayFromASundayMorning) {
    // 1 February 2026 is a Sunday, so the Mondays are at positions 1 and 8.
    EXPECT_EQ(Weekly("2026-02-01 08:00:00", 14, "1"), "01000000100000");
    EXPECT_EQ(Weekly("2026-02-01 08:00:00", 7, "7,x"), "0000000") << "an empty day list is harmless here";
}

TEST_F(DayMaskTest, MonthlyThirtyFirstFromFebruary) {
    // February fills positions 0 to 27 and March begins at 28, which puts 31 March at 58. A month
    // without a 31st gets no run, not one on its last day.
    const std::string mask = Monthly("2026-02-01 08:00:00", 59, "31");
    EXPECT_EQ(mask.substr(0, 28), std::string(28, '0'));
    EXPECT_EQ(mask.substr(28, 30), std::string(30, '0')) << "1 to 30 March";
    EXPECT_EQ(mask[58], '1') << "31 March";
}

TEST_F(DayMaskTest, WindowIsInclusiveAndAFutureBeginDateCounts) {
    // Counted from the 15th, the 17th to the 19th are positions 2 to 4.
    EXPECT_EQ(Daily("2026-12-15 09:00:00", 7, "1", "1", "2026-12-17", "2026-12-19"), "0011100");
    EXPECT_EQ(Daily("2026-12-15 09:00:00", 3, "1", "1", "2026-12-15", "2026-12-15", "09:30:00"), "100");
}

TEST_F(DayMaskTest, InvalidTextsMarkNoDay) {
    // The helper still expects 0 here: an unusable text gives a mask of zeros, not an error.
    EXPECT_EQ(Daily("2026-12-15 09:00:00", 5, "1", "1", "1900-01-01", "2100-12-31", "  :  :  "), "00000");
    EXPECT_EQ(Daily("2026-12-15 09:00:00", 5, "1", "1", "2026-13-01", "2100-12-31"), "00000");
}

TEST_F(DayMaskTest, FiftyDaysFillFiftyCharactersAndAZeroByte) {
    Daily("2026-12-15 09:00:00", 50, "1", "1");
    EXPECT_EQ(std::strlen(buffer), 50u);
    // The mask takes positions 0 to 49 and the zero byte position 50, so 51 is the first that must
    // stay untouched.
    EXPECT_EQ(buffer[51], 'x') << "nothing past count + 1 bytes";
}

}  // namespace
