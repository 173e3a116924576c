// The texts of a job's schedule rules: their ids, the job-runner argument the
// scheduler passes on, and the start-time spinner's step. Pure functions, any
// thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Timetable {

// The id of rule number n: three digits with leading zeros ("001", "042"),
// from 1000 on the plain number.
std::string RuleId(long long n);

// The id for a rule added after the rules named ids: the highest number among
// them plus one, so that no rule is taken for the new one ("001" for none;
// names that are no number count as 0).
std::string NextRuleId(const std::vector<std::string>& ids);

// What the scheduler passes to the job runner for rule id of job: the job
// file "<job>.xml", quoted when the name holds a blank, tab or double quote,
// a blank and "-r" with the id: Offsite.xml -r001, "New Job.xml" -r001.
std::string JobRunArguments(std::string_view jobName, std::string_view id);

// The start time after one press on the spinner beside it: up or down by an
// hour (caret before place 3), ten minutes (before 5) or ten seconds, with
// carries (seconds and minutes that fall below 0 become 50 and borrow one,
// above 59 become 0 and carry one; hours wrap 0 to 23). Takes any text: each
// part not a whole number reads as -1. Gives "HH:MM:SS".
std::string StepStartTime(std::string_view text, int caret, bool up);

}  // namespace Timetable
