// Doubles for the media strategies: a scripted device that serves both as
// the disc file system "cdw" (Command, GetValue) and as a removable file
// system, an observer that records what it hears and answers from a script,
// and the strategies with their waits recorded instead of slept.
#pragma once

#include "MBurnMediaStrategy.h"
#include "MediaObserver.h"
#include "MediaStrategy.h"
#include "RemovableMediaStrategy.h"

#include "IO/IRemovableFileSystem.h"

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace BackupTest {

// The answers of one request in turn; the last one repeats.
class Script {
public:
    Script() = default;
    Script(std::initializer_list<std::string> answers) : answers_(answers) {}
    std::string Next() {
        if (answers_.empty()) return "";
        std::string answer = answers_.front();
        if (answers_.size() > 1) answers_.pop_front();
        return answer;
    }

private:
    std::deque<std::string> answers_;
};

class FakeDevice : public Core::IRemovableFileSystem {
public:
    std::vector<std::string> calls;         // every command and media operation, in order
    std::set<std::string> present;           // the paths Exists answers true for
    std::map<std::string, Script> commands;  // answers of Command
    std::map<std::string, std::string> values;
    Script status;                           // answers of GetStatus
    bool started = true;                     // what PrepareMedia and FinalizeMedia answer

    Core::MString Command(const Core::MString& command, const Core::MString&) override {
        calls.emplace_back(command.view());
        return Core::MString(commands[std::string(command.view())].Next().c_str());
    }
    Core::MString GetValue(const Core::MString& key) override { return Core::MString(values[std::string(key.view())].c_str()); }
    bool PrepareMedia(int mode) override { return Record("prepare " + std::to_string(mode), started); }
    bool FinalizeMedia(int flag) override { return Record("finalize " + std::to_string(flag), started); }
    Core::MString GetStatus() override { return Core::MString(status.Next().c_str()); }
    bool MediaReady() override { return Record("ready", true); }
    bool EjectMedia() override { return Record("eject", true); }
    bool LoadMedia() override { return Record("load", true); }
    int64_t FreeSpace() override { return 4096; }
    int64_t MaxFileSize() override { return 1024; }

    int Open(const Core::MPathString&, const Core::MString&) override { return 0; }
    void Close() override {}
    bool First() override { return false; }
    bool Next() override { return false; }
    Core::MString GetName() override { return Core::MString(""); }
    Core::MPathString GetPath() override { return Core::MPathString(""); }
    bool Exists(const Core::MPathString& path) override { return present.count(std::string(path.view())) != 0; }
    int64_t GetSize() override { return 0; }
    void GetTimes(Core::MFileTime&, Core::MFileTime&, Core::MFileTime&) override {}
    Core::MString GetAttrib() override { return Core::MString(""); }
    Core::MReference<Core::IByteStream> OpenStream(const Core::MPathString&, const Core::MString&) override {
        Core::Raise(54907999, "Not implemented");
    }
    int Delete(const Core::MPathString&) override { return 1; }

private:
    bool Record(const std::string& call, bool answer) {
        calls.push_back(call);
        return answer;
    }
};

// Hears "<kind>:<first>:<second>" and answers from the script of that kind
// (0 when there is none).
class RecordingObserver : public MediaObserver {
public:
    std::vector<std::string> heard;
    std::map<int, Script> answers;

    int Notify(int kind, const Core::MString& first, const Core::MString& second) override {
        heard.push_back(std::to_string(kind) + ":" + std::string(first.view()) + ":" + std::string(second.view()));
        const std::string answer = answers[kind].Next();
        return answer.empty() ? 0 : std::stoi(answer);
    }
};

// A strategy whose waits are recorded, whose drive is removable or not as
// the test says, and which ends no real disc service.
template <class Base>
class Quiet : public Base {
public:
    using Base::Base;
    std::vector<uint32_t> sleeps;
    bool removableDrive = false;
    int discServiceEnded = 0;

protected:
    void Sleep(uint32_t milliseconds) override { sleeps.push_back(milliseconds); }
    bool OnRemovableDrive(const Core::MString&) override { return removableDrive; }
};

class QuietBurn : public Quiet<MBurnMediaStrategy> {
public:
    using Quiet::Quiet;

protected:
    void EndDiscService() override { ++discServiceEnded; }
};

}  // namespace BackupTest
