// Bringing the live schedules of one job file up to date with the file.
#include "JobParser.h"

#include "ScheduleOutput.h"
#include "Schedule_Manager.h"

#include <set>

using ScheduleOutput::WriteLine;

namespace {

// Templates of new jobs: a schedule in one must not run, nor run twice
// through the job made from it.
bool IsTemplate(const std::string& path) {
    const std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    return name == "_default.xml" || name == "_restore_default.xml";
}

const char* Text(const char* option) { return option != nullptr ? option : ""; }

// Keeps, replaces or creates the live schedule for one accepted schedule.
void Take(const std::string& path, uid_t owner, const OptionList& options) {
    Schedule_Manager* manager = Schedule_Manager::instance();
    const std::string id = Text(options.GetValue("id"));
    Schedule* running = nullptr;
    for (Schedule* schedule : manager->schedules_of(path))
        if (id == Text(schedule->GetOption("id"))) running = schedule;
    if (running != nullptr) {
        if (running->options_compare(options) == 0 && running->owner() == owner) {
            WriteLine("JobParser::OnEndElement() - NO Job Change [%s] in File [%s]\n", id.c_str(), path.c_str());
            return;
        }
        WriteLine("JobParser::OnEndElement() - Job Change [%s] in File [%s]\n", id.c_str(), Text(running->GetOption("jobfile")));
        running->release();
    }
    WriteLine("JobParser::OnEndElement() New Job [%s] in File [%s]\n", id.c_str(), path.c_str());
    Schedule* schedule = manager->create_schedule(Text(options.GetValue("type")));
    schedule->set_owner(owner);
    schedule->init_options(options);
    schedule->activate();
}

}  // namespace

int JobParser::open(const char* path) {
    const std::string file(path != nullptr ? path : "");
    if (IsTemplate(file)) return 0;
    JobFileSchedules read;
    const int result = ReadJobFileSchedules(file, read);
    std::set<std::string> ids;
    for (const auto& options : read.accepted) {
        ids.insert(Text(options->GetValue("id")));
        Take(file, read.owner, *options);
    }
    if (result != 0) return result;
    for (Schedule* schedule : Schedule_Manager::instance()->schedules_of(file)) {
        const char* id = Text(schedule->GetOption("id"));
        if (ids.count(id) != 0) continue;
        WriteLine("JobParser::open() removing schedule [%s] of [%s]\n", id, Text(schedule->GetOption("jobfile")));
        schedule->release();
    }
    return 0;
}
