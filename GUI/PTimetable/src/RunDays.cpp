/*
 * Answers whether a rule runs on a day by looking the day up in a mask of characters that a shared
 * library fills. IsRunDay guards Test, which loads the library on first use, drops a mask that
 * belongs to another rule and calls Fill when the day lies outside the usable range. A failure is
 * remembered and turns further answers into false until Forget is called. Callers must therefore
 * call Forget after changing a rule's values, because the cache notices a different rule id but
 * not an edited value.
 */
#include "RunDays.h"

#include "Object/Exception.h"
#include "Platform/WinTime.h"

#include <dlfcn.h>

#include <vector>

namespace Timetable {

namespace {

// With the mask starting at day 0, days up to 40 are read from it and day 41 fills a new one. Keep
// the refill limit below the mask length.
constexpr int kMaskDays = 50;
// A day more than this after the mask's first day fills the mask again.
constexpr int kRefillAfter = 40;

Core::SYSTEMTIME Midnight(const QDate& day) {
    Core::SYSTEMTIME time{};
    time.wYear = static_cast<uint16_t>(day.year());
    time.wMonth = static_cast<uint16_t>(day.month());
    time.wDay = static_cast<uint16_t>(day.day());
    // Qt numbers Sunday 7, and 7 % 7 gives 0; Monday to Saturday keep 1 to 6.
    time.wDayOfWeek = static_cast<uint16_t>(day.dayOfWeek() % 7);  // 0 is Sunday
    return time;
}

template <class Function>
Function Lookup(void* library, const char* name, int code) {
    void* found = ::dlsym(library, name);
    if (found == nullptr) {
        const char* why = ::dlerror();
        Core::Raise(code, std::string("Unable to load ") + name + ", " + (why != nullptr ? why : ""));
    }
    return reinterpret_cast<Function>(found);
}

}  // namespace

RunDays::RunDays(std::string libraryPath)
    : libraryPath_(libraryPath.empty() ? std::string(Core::GetAppPath()) + "libschedcore.so" : std::move(libraryPath)) {}

void RunDays::LoadLibrary() {
    // The monthly function is looked up last, so it marks a complete load. If an earlier lookup
    // raises, it stays null and the next attempt starts again.
    if (monthly_ != nullptr) return;
    // Kept loaded for the life of the process: its functions are held here.
    void* library = ::dlopen(libraryPath_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = ::dlerror();
        Core::Raise(84700763, std::string("Unable to load libschedcore.so, ") + (why != nullptr ? why : ""));
    }
    daily_ = Lookup<DailyScheduleListFunc>(library, "daily_schedule_list", 46264436);
    weekly_ = Lookup<WeeklyScheduleListFunc>(library, "weekly_schedule_list", 44538248);
    monthly_ = Lookup<MonthlyScheduleListFunc>(library, "monthly_schedule_list", 44007724);
}

bool RunDays::IsRunDay(const QDate& day, const JobNodeRef& rule) {
    if (failed_ || !rule.IsValid()) return false;
    try {
        return Test(day, rule);
    } catch (const Core::Exception& failure) {
        failed_ = true;
        // The insertion succeeds once per message. Forget leaves this set alone, so a cause that
        // returns after a retry is not logged again.
        if (loggedCauses_.insert(failure.Message()).second) Core::LogCaught(37662815);
    } catch (...) {
        failed_ = true;
        if (loggedCauses_.insert("Unknown Error").second) Core::LogCaught(37662815);
    }
    return false;
}

void RunDays::Forget() {
    mask_.clear();
    failed_ = false;
}

bool RunDays::Test(const QDate& day, const JobNodeRef& rule) {
    LoadLibrary();
    if (rule->GetColumn("Type") == "Never") return false;
    if (rule->GetId32() != ruleId_) mask_.clear();
    if (mask_.empty() || day < first_ || first_.daysTo(day) > kRefillAfter) Fill(day, rule);
    const qint64 at = first_.daysTo(day);
    // The mask may be shorter than asked for; a day beyond its end counts as no run day.
    return at >= 0 && at < static_cast<qint64>(mask_.size()) && mask_[static_cast<size_t>(at)] == '1';
}

void RunDays::Fill(const QDate& day, const JobNodeRef& rule) {
    // All seven values are read whatever the type, so a daily rule without DaysOfTheMonth fails
    // too.
    const auto value = [&](const char* name) {
        const NodeRef node = rule->FindChild(name);
        if (!node.IsValid()) Core::Raise(62873190, std::string("The rule has no ") + name);
        return std::string(node->GetValue().view());
    };
    const std::string start = value("StartTime");
    const std::string begin = value("BeginDate");
    const std::string end = value("EndDate");
    const std::string monthDays = value("DaysOfTheMonth");
    const std::string weekDays = value("DaysOfTheWeek");
    const std::string weekdays = value("Weekdays");
    const std::string weekends = value("Weekends");
    // Zeros throughout, so that the copy into mask_ ends at the last character written and an
    // unknown type gives an empty mask.
    std::vector<char> out(1000, '\0');
    const Core::MString type = rule->GetColumn("Type");
    const Core::SYSTEMTIME first = Midnight(day);
    if (type == "Daily") {
        ++libraryCalls_;
        daily_(first, kMaskDays, weekdays.c_str(), weekends.c_str(), begin.c_str(), end.c_str(), start.c_str(),
               out.data());
    } else if (type == "Weekly") {
        ++libraryCalls_;
        weekly_(first, kMaskDays, begin.c_str(), end.c_str(), start.c_str(), weekDays.c_str(), out.data());
    } else if (type == "Monthly") {
        ++libraryCalls_;
        monthly_(first, kMaskDays, begin.c_str(), end.c_str(), start.c_str(), monthDays.c_str(), out.data());
    }
    mask_ = out.data();
    first_ = day;
    ruleId_ = rule->GetId32();
}

}  // namespace Timetable
