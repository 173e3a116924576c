// Reading the schedule part of a job file with expat.
#include "AccountName.h"
#include "JobFileView.h"
#include "Platform/FileIO.h"
#include "JobParser.h"
#include "ScheduleOutput.h"

#include <expat.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

using ScheduleOutput::WriteLine;

namespace {

constexpr size_t kBlockSize = 8192;
// The settings every schedule node holds once each.
constexpr const char* kRequired[] = {"args", "begindate", "enddate", "starttime", "type"};
// Options the reader sets itself; a file cannot name them.
constexpr const char* kReserved[] = {"id", "jobfile"};
constexpr const char* kQuoteEscape = ";k06s;";

bool IsOneOf(const std::string& name, std::initializer_list<const char*> words) {
    for (const char* word : words)
        if (::strcasecmp(name.c_str(), word) == 0) return true;
    return false;
}

template <size_t N>
bool IsOneOf(const std::string& name, const char* const (&words)[N]) {
    for (const char* word : words)
        if (::strcasecmp(name.c_str(), word) == 0) return true;
    return false;
}

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The attribute's text as the file holds it, with the quote escape undone.
std::string AttributeText(const char* viewText) {
    const std::string text = JobFileView::FromView(viewText);
    const std::string_view escape(kQuoteEscape);
    std::string result;
    result.reserve(text.size());
    size_t from = 0;
    for (size_t at = text.find(escape); at != std::string::npos; at = text.find(escape, from)) {
        result.append(text, from, at - from).push_back('"');
        from = at + escape.size();
    }
    return result.append(text, from);
}

// The reader's state while expat walks one file; the root is at depth 0.
// Only the subtree of the root's "Schedule" child is read, wherever that
// child stands among the job's other nodes: the editor and the engine write
// a job's nodes in the order of their names, and a person may write them in
// any order. A job has one Schedule node: the read ends with it.
struct ReadState {
    std::string path;
    JobFileSchedules* out = nullptr;
    XML_Parser parser = nullptr;
    int depth = 0;            // element starts minus ends so far
    int skipFrom = -1;        // depth of the Sources, Targets or Settings node being passed over, or -1
    bool inSchedule = false;  // inside the root's Schedule node
    int required = 0;         // required settings met in the current schedule node
    std::unique_ptr<OptionList> current;
};

void OnStartElement(void* data, const XML_Char* /*tag*/, const XML_Char** attributes) {
    auto* state = static_cast<ReadState*>(data);
    const int depth = state->depth++;
    if (state->skipFrom >= 0) return;
    bool hasName = false;
    std::string name;
    std::string value;
    for (const XML_Char** attribute = attributes; attribute[0] != nullptr; attribute += 2) {
        if (::strcasecmp(attribute[0], "name") == 0) {
            hasName = true;
            name = AttributeText(attribute[1]);
        } else if (::strcasecmp(attribute[0], "value") == 0) {
            value = AttributeText(attribute[1]);
        }
    }
    if (state->inSchedule && depth == 2) {
        state->required = 0;
        state->current = std::make_unique<OptionList>();
        state->current->Append("id", name.c_str());
    }
    if (!hasName) return;
    if (depth == 1 && IsOneOf(name, {"schedule"})) {
        state->inSchedule = true;
        return;
    }
    // The job's selection trees, targets and settings hold nothing of a
    // schedule: a node of those names is passed over whole, wherever it
    // stands (a schedule's setting of such a name too).
    if (IsOneOf(name, {"sources", "targets", "settings"})) {
        state->skipFrom = depth;
        return;
    }
    if (state->inSchedule && depth >= 3 && state->current && !IsOneOf(name, kReserved)) {
        const std::string key = Lower(name);
        state->current->Append(key.c_str(), value.c_str());
        if (IsOneOf(key, kRequired)) ++state->required;
    }
}

void OnEndElement(void* data, const XML_Char* /*tag*/) {
    auto* state = static_cast<ReadState*>(data);
    const int depth = --state->depth;
    if (state->skipFrom >= 0) {
        if (depth != state->skipFrom) return;
        state->skipFrom = -1;
    }
    if (depth == 1 && state->inSchedule) {
        state->inSchedule = false;
        XML_StopParser(state->parser, XML_FALSE);
        return;
    }
    if (depth != 2 || !state->inSchedule) return;
    if (state->required == 5 && state->current) {
        state->current->Append("jobfile", state->path.c_str());
        state->out->accepted.push_back(std::move(state->current));
    }
    state->current.reset();
    state->required = 0;
}

// A refusal line and EPERM for a file the scheduler must not run jobs from.
int Refuse(const std::string& path, const std::string& reason) {
    WriteLine("JobParser::open() refusing [%s]: %s!\n", path.c_str(), reason.c_str());
    return EPERM;
}

// Why the file's owner may not have his jobs run from it, or empty text.
// He must own the folder it lies in too: a file that one user puts in
// another's job folder would otherwise run as him with the other's settings
// and folders (which he cannot read), or take over the other's job name.
std::string FolderRefusal(const std::string& path, uid_t owner) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return "its folder cannot be read";
    if (info.st_uid == owner) return "";
    return "its owner {" + AccountName(owner) + "} does not own the folder it lies in";
}

int Parse(int descriptor, ReadState& state) {
    XML_Parser parser = XML_ParserCreate("UTF-8");  // the view is UTF-8 whatever the file declares
    if (parser == nullptr) return kNoParserBuffer;
    state.parser = parser;
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(parser, OnStartElement, OnEndElement);
    JobFileView view;
    std::string viewText;
    char block[kBlockSize];
    int result = 0;
    for (;;) {
        const ssize_t got = ::read(descriptor, block, sizeof block);
        if (got < 0) {
            if (errno == EINTR) continue;
            result = errno;
            break;
        }
        viewText.clear();
        view.Feed(block, static_cast<size_t>(got), viewText);
        XML_Status status;
        if (viewText.empty()) {
            status = XML_Parse(parser, "", 0, got == 0);
        } else {
            void* buffer = XML_GetBuffer(parser, static_cast<int>(viewText.size()));
            if (buffer == nullptr) {
                result = kNoParserBuffer;
                break;
            }
            std::memcpy(buffer, viewText.data(), viewText.size());
            status = XML_ParseBuffer(parser, static_cast<int>(viewText.size()), got == 0);
        }
        if (status != XML_STATUS_OK) {
            if (XML_GetErrorCode(parser) != XML_ERROR_ABORTED) result = kNotWellFormed;
            break;
        }
        if (got == 0) break;
    }
    XML_ParserFree(parser);
    return result;
}

}  // namespace

int ReadJobFileSchedules(const std::string& path, JobFileSchedules& out) {
    Core::Platform::FileDescriptor file;
    struct stat info {};
    if (const int error = Core::Platform::OpenForReading(path, file, info); error != 0)
        return error == ELOOP ? Refuse(path, "a symbolic link") : error;
    const int descriptor = file.Get();
    int result = 0;
    if (!S_ISREG(info.st_mode)) result = Refuse(path, "not a regular file");
    else if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) result = Refuse(path, "writable by group or others");
    else if (const std::string why = FolderRefusal(path, info.st_uid); !why.empty()) result = Refuse(path, why);
    if (result == 0) {
        out.owner = info.st_uid;
        ReadState state;
        state.path = path;
        state.out = &out;
        result = Parse(descriptor, state);
    }
    if (const int error = file.Close(); error != 0)
        WriteLine("Error %u closing File Handle to %s\n", static_cast<unsigned>(error), path.c_str());
    return result;
}
