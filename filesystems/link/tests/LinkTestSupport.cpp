#include "LinkTestSupport.h"

#include "Object/Exception.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace LinkTest {

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

// Links source to target, or copies it where no link can be made.
void Place(const fs::path& source, const fs::path& target) {
    std::error_code failed;
    fs::create_hard_link(source, target, failed);
    if (failed) fs::copy_file(source, target, fs::copy_options::overwrite_existing);
}

std::string Drain(int descriptor) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(descriptor, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    ::close(descriptor);
    return text;
}

// Everything below folder (and folder itself) handed to uid.
void HandOver(const fs::path& folder, uid_t uid) {
    if (::lchown(folder.c_str(), uid, uid) != 0) return;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // The program files are the build's own (linked, not copied): they stay its.
        if (entry.path().string().find("/program/") != std::string::npos && !entry.is_directory()) continue;
        (void)::lchown(entry.path().c_str(), uid, uid);
    }
}

}  // namespace

ScratchProgram::ScratchProgram() {
    CoreTest::IsolateProcessRegistry(root.Path());
    ::chmod(root.Path().c_str(), 0755);
    const fs::path build = Core::GetAppPath();
    fs::create_directories(program + "/File");
    for (const auto& entry : fs::directory_iterator(build)) {
        const std::string name = entry.path().filename().string();
        if (name == "cwfs" || name == "linkprobe" || name == "cairnstow.ini" ||
            (name.starts_with("lib") && name.ends_with(".so")))
            Place(entry.path(), fs::path(program) / name);
    }
    for (const char* plugin : {"PLocalFS.so", "PArchive.so", "PShortcutIndex.so", "PShortcutFS.so"})
        Place(build / "File" / plugin, fs::path(program) / "File" / plugin);
    fs::create_directories(DataFolder());
}

void ScratchProgram::AddSettings(const std::vector<std::string>& lines) {
    std::string text = CoreTest::ReadFile(program + "/cairnstow.ini");
    if (!text.empty() && text.back() != '\n') text += "\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    CoreTest::WriteFile(DataFile("cairnstow.ini"), text);
}

bool ScratchProgram::CanRunAsSystem() { return ::geteuid() == 0; }

std::string ScratchProgram::UserName() {
    const passwd* user = ::getpwuid(CanRunAsSystem() ? kNobody : ::geteuid());
    return user != nullptr ? user->pw_name : "";
}

ProgramRun ScratchProgram::Cwfs(const std::vector<std::string>& args, Account account, const std::string& input) {
    return Program("cwfs", args, account, input);
}

ProgramRun ScratchProgram::Program(const std::string& name, const std::vector<std::string>& args, Account account,
                            const std::string& input) {
    const bool dropToNobody = account == Account::User && CanRunAsSystem();
    if (dropToNobody) HandOver(root.Path(), kNobody);
    const std::string errPath = root / "run.err";
    const std::string inPath = root / "run.in";
    CoreTest::WriteFile(inPath, input);
    const std::string path = program + "/" + name;
    int out[2];
    if (::pipe(out) != 0) return {-1, "", ""};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        ::dup2(::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666), 2);
        ::dup2(::open(inPath.c_str(), O_RDONLY), 0);
        if (dropToNobody && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(126);
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ProgramRun run{0, Drain(out[0]), ""};
    ::waitpid(child, &run.status, 0);
    run.status = WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1;
    run.err = CoreTest::ReadFile(errPath);
    return run;
}

}  // namespace LinkTest
