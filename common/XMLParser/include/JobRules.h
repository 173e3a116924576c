// The schedule rules of a job file, read through the job document:
//
//     if (JobRules* rules = LoadJobRules(path)) {
//         for (bool more = rules->First(); more; more = rules->Next())
//             use(rules->GetRule(-1)->GetValue("Type"), rules->GetRule(-1)->GetValue("ID"));
//         delete rules;
//     }
//
// A read-only snapshot of the file at the time of LoadJobRules. Failures
// follow the editor libraries' convention: the function's code in front of
// the text, one line in "errors.log", Core::Exception raised.
#pragma once

// One schedule of the job.
class ScheduleRule {
public:
    // The value of the rule's setting key (case counts), or empty text; for
    // "ID" the rule's fingerprint in decimal (see RuleFingerprint.h), which
    // the run times the job runner writes do not change. The text stays valid
    // until the next call on the same rule.
    virtual const char* GetValue(const char* key) = 0;

protected:
    ~ScheduleRule() = default;
};

class JobRules {
public:
    virtual ~JobRules() = default;
    // Puts the cursor on the first rule; false when there is none.
    virtual bool First() = 0;
    // Moves the cursor on; false past the last rule.
    virtual bool Next() = 0;
    // The rule at index, or at the cursor for a negative index; raises "Out
    // of range" past the last. Rules belong to this object.
    virtual ScheduleRule* GetRule(int index) = 0;
    virtual int GetCount() = 0;
};

// The rules of the job file at path, owned by the caller; null when the file
// does not exist (an error line is logged) or the job has no Schedule node.
extern "C" JobRules* LoadJobRules(char* path);
