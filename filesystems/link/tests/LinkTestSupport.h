// A program folder of the test's own, for runs of cwfs with a catalogue of
// the test's: cwfs, the libraries and the plug-ins it needs, linked (or
// copied) from the build's program folder, beside the test's "qmlinkc.xml".
// Its registry, data and home folders are isolated too.
//
// A run as root is the system account, which resolves links to its own
// folders and takes the URL cache only where its evaluation gives none; an
// ordinary user's run stores its URLs there. So, when the tests run as root,
// "user" runs drop to the account nobody, to whom the test's folders are
// handed first.
#pragma once

#include "IsolatedRegistry.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace LinkTest {

struct ProgramRun {
    int status;  // the exit status; -1 when the program did not exit normally
    std::string out;
    std::string err;
};

enum class Account { User, System };

class ScratchProgram : public testing::Test {
protected:
    ScratchProgram();

    // The program folder, with "/" at the end, and its catalogue.
    std::string Folder() const { return program + "/"; }
    std::string CatalogueFile() const { return program + "/qmlinkc.xml"; }
    // The data folder of the runs: settings, logs and the URL cache.
    std::string DataFolder() const { return root / "common/Morvane/Cairnstow/2"; }
    std::string DataFile(const std::string& name) const { return DataFolder() + "/" + name; }
    // Lines added to the runs' "cairnstow.ini" (before the first run).
    void AddSettings(const std::vector<std::string>& lines);

    // cwfs (or another program of the folder) with args, as account.
    ProgramRun Cwfs(const std::vector<std::string>& args, Account account = Account::User, const std::string& input = "");
    ProgramRun Program(const std::string& name, const std::vector<std::string>& args, Account account,
                const std::string& input = "");

    // Whether runs as the system account can be made here (only by root).
    static bool CanRunAsSystem();
    // The name of the account the user runs have.
    static std::string UserName();

    CoreTest::TempFolder root;
    std::string program = root / "program";
};

}  // namespace LinkTest
