// The record of what the job's setting texts with path variables evaluated
// to, kept in "envs.dat" in the application-data folder, so that a verify
// run reopens exactly the locations and file names the run under
// verification wrote, even when they hold a date or time variable.
//
// "envs.dat" holds one line per text: the text as the job holds it (with at
// least one "%"), "=" and its value, CR LF; in the order the texts were first
// evaluated; no line for an empty value. A backup or restore run records and
// rewrites it whole at each new text; a verify run only reads it.
#pragma once

#include "IO/MPathString.h"
#include "String/MString.h"
#include "String/StringList.h"

#include <memory>
#include <string>

class EnvEvaluator {
public:
    // recordFile: where the record lives; empty for GetAppDataDir() +
    // "envs.dat", taken at the first evaluation.
    explicit EnvEvaluator(std::string recordFile = {});
    // Saves the record once more outside a verify run; never raises.
    ~EnvEvaluator();
    EnvEvaluator(const EnvEvaluator&) = delete;
    EnvEvaluator& operator=(const EnvEvaluator&) = delete;

    // text with its path variables expanded: a text without "%" unchanged;
    // a recorded text its recorded value; otherwise evaluated now (a text
    // with "://" keeps its scheme in front of the evaluated path) and,
    // outside a verify run, recorded and saved. A record file that cannot be
    // read or written raises.
    Core::MString Evaluate(const Core::MString& text);
    // The parent and the last component of path each evaluated, joined.
    Core::MPathString EvaluatePath(const Core::MPathString& path);

private:
    void Save();

    std::string recordFile_;
    std::unique_ptr<Core::StringList> record_;
};

// The process's evaluator.
EnvEvaluator& GetEnvEvaluator();
