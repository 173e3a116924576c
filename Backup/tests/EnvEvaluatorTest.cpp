/*
 * Checks that EnvEvaluator expands "%" variables once, records the text with its result, and
 * answers a verify run from that record. RunKind sets the process-wide verifyRun flag, so it is
 * declared before the evaluator and outlives it in each block. The record file is the only thing
 * that passes from a backup run to a later verify run.
 */
#include "BackupTestSupport.h"
#include "EnvEvaluator.h"
#include "RunFlags.h"

#include "IO/MPathString.h"
#include "Object/Exception.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

using Core::MString;
using CoreTest::ReadFile;

// A run of the given kind, the flag put back afterwards.
class RunKind {
public:
    explicit RunKind(bool verify) { GetRunFlags().verifyRun = verify; }
    ~RunKind() { GetRunFlags().verifyRun = false; }
};

class EnvEvaluatorTest : public ::testing::Test {
protected:
    // The first test leaves the variable at "two"; setting it again before each test keeps the
    // results independent of their order.
    void SetUp() override { Core::MPathString::AddInternalEnv("CWTEST_STAMP", "one"); }

    CoreTest::TempFolder folder;
    std::string record = folder / "envs.dat";
};

TEST_F(EnvEvaluatorTest, BackupRecordsAndVerifyReplaysUntouched) {
    {
        RunKind backup(false);
        EnvEvaluator evaluator(record);
        EXPECT_EQ(evaluator.Evaluate("file:///T/%CWTEST_STAMP%"), MString("file:///T/one"));
        // The result comes back with forward slashes and without the trailing separator.
        EXPECT_EQ(evaluator.Evaluate("C:\\Backups\\%CWTEST_STAMP%\\"), MString("C:/Backups/one"));
        EXPECT_EQ(evaluator.Evaluate("C:\\plain"), MString("C:\\plain"));  // no "%": unchanged, not recorded
        Core::MPathString::AddInternalEnv("CWTEST_STAMP", "two");
        // Evaluated once per run, however the variable changes meanwhile.
        EXPECT_EQ(evaluator.Evaluate("FILE:///t/%cwtest_stamp%"), MString("file:///T/one"));
        // Four calls leave two lines: the text without "%" is not recorded, and the last text
        // matches the first one when case is ignored. The text stands in the line as it was given,
        // trailing backslash included.
        EXPECT_EQ(ReadFile(record),
                  "file:///T/%CWTEST_STAMP%=file:///T/one\r\nC:\\Backups\\%CWTEST_STAMP%\\=C:/Backups/one\r\n");
    }
    // The inode number would tell if a new file with equal content had taken the record's place.
    struct stat before{};
    ASSERT_EQ(::stat(record.c_str(), &before), 0);
    const std::string saved = ReadFile(record);
    {
        RunKind verify(true);
        EnvEvaluator evaluator(record);
        // The variable holds "two" by now, so "one" can only come from the record.
        EXPECT_EQ(evaluator.Evaluate("file:///T/%CWTEST_STAMP%"), MString("file:///T/one"));
        // A text the record lacks is evaluated afresh and not recorded.
        EXPECT_EQ(evaluator.Evaluate("/T/%CWTEST_STAMP%/x"), MString("/T/two/x"));
    }
    struct stat after{};
    ASSERT_EQ(::stat(record.c_str(), &after), 0);
    EXPECT_EQ(ReadFile(record), saved);
    EXPECT_EQ(after.st_ino, before.st_ino);  // not even rewritten
}

TEST_F(EnvEvaluatorTest, VerifyWithoutARecordEvaluatesAfreshAndWritesNone) {
    RunKind verify(true);
    {
        EnvEvaluator evaluator(record);
        EXPECT_EQ(evaluator.Evaluate("/T/%CWTEST_STAMP%"), MString("/T/one"));
    }
    EXPECT_EQ(::access(record.c_str(), F_OK), -1);
}

TEST_F(EnvEvaluatorTest, DatePatternIsTakenOnce) {
    RunKind backup(false);
    EnvEvaluator evaluator(record);
    const MString first = evaluator.Evaluate("C:\\Backups\\%T_yyyy-mm-dd_hh_nn_ss_zzz%");
    EXPECT_TRUE(std::regex_match(std::string(first.view()), std::regex(R"(C:/Backups/\d{4}-\d\d-\d\d_.*)")))
        << first.c_str();
    ::usleep(5000);
    EXPECT_EQ(evaluator.Evaluate("C:\\Backups\\%T_yyyy-mm-dd_hh_nn_ss_zzz%"), first);
}

TEST_F(EnvEvaluatorTest, PathEvaluatesParentAndNameApart) {
    RunKind backup(false);
    EnvEvaluator evaluator(record);
    EXPECT_EQ(evaluator.EvaluatePath(Core::MPathString("/T/%CWTEST_STAMP%/b-%CWTEST_STAMP%.cwa")),
              Core::MPathString("/T/one/b-one.cwa"));
    // Parent and name are evaluated as two texts, so each gets a line of its own.
    EXPECT_EQ(ReadFile(record), "/T/%CWTEST_STAMP%=/T/one\r\nb-%CWTEST_STAMP%.cwa=b-one.cwa\r\n");
}

TEST_F(EnvEvaluatorTest, PathInTheRootFolderKeepsTheRoot) {
    RunKind backup(false);
    EnvEvaluator evaluator(record);
    for (const char* path : {"/", "/set.cwa"})
        EXPECT_EQ(evaluator.EvaluatePath(Core::MPathString(path)), Core::MPathString(path)) << path;
}

TEST_F(EnvEvaluatorTest, UnwritableRecordRaises) {
    RunKind backup(false);
    // The folder "missing" is not made, so the record cannot be created and the first evaluation
    // fails.
    EnvEvaluator evaluator(folder / "missing/envs.dat");
    bool raised = false;
    try {
        evaluator.Evaluate("/T/%CWTEST_STAMP%");
    } catch (const Core::Exception& e) {
        raised = e.Message().find("Unable to write") != std::string::npos;
    }
    EXPECT_TRUE(raised);
}

}  // namespace
