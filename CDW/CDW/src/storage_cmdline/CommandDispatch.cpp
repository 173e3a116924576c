/*
 * Turns one command's parameter map into calls on the storage handler and a single answer.
 * Dispatch finds the action word, lower-cases it and walks the table from Actions() until a name
 * matches. The matching entry runs with a Context whose references lead to the caller's map, the
 * handler and the answer inside the outcome, so entries return nothing and write their answer in
 * place. An exception replaces that answer as a whole. Apart from the constant table nothing is
 * kept here between commands: what "open" or "first" sets up for a later "next" lives in the
 * handler.
 */
#include "CommandDispatch.h"

#include "AddFiles.h"
#include "DiscError.h"
#include "MStorageFileSystem.h"
#include "Object/Exception.h"
#include "TrayDoor.h"

#include <ace/Log_Msg.h>

#include <climits>
#include <cstdio>
#include <exception>
#include <functional>
#include <optional>

namespace {

// One command in execution: its parameters, the handler and the answer.
struct Context {
    const CommandParams& params;
    MStorageFileSystem& storage;
    // Being a reference, it can be written by the const methods below; it is Dispatch's
    // outcome.answer and is valid only while the action runs.
    CommandAnswer& answer;

    std::optional<std::string> Param(const char* key) const {
        const auto found = params.find(key);
        if (found == params.end()) return std::nullopt;
        return found->second;
    }
    // The parameter's value, or nothing after answering it missing.
    std::optional<std::string> Required(const char* key) const {
        // Only an absent key counts as missing: a line "drive=" gives an empty value, which
        // passes.
        auto value = Param(key);
        if (!value) {
            answer.error_code = -1;
            answer.error_msg = std::string("Invalid/Missing Parameter -> [") + key + "]";
        }
        return value;
    }
    // The length goes along so that a zero byte inside the text does not cut it short.
    void Result(const ACE_CString& text) const { answer.result.assign(text.c_str(), text.length()); }
    // A "no" is the text "0", not an empty result, so the result file still gets its result line;
    // the error code stays as it was.
    void Result(bool yes) const { answer.result.assign(1, yes ? '1' : '0'); }
    // "1", or "0" with the last error as code and text.
    void ResultOrLastError(bool yes) const {
        Result(yes);
        if (yes) return;
        // Read once, right after the failed call, so that code and text describe the same error.
        const uint32_t code = Disc::GetLastError();
        answer.error_code = static_cast<int32_t>(code);
        answer.error_msg = Disc::ErrorText(code);
    }
};

// Changes ASCII letters only, whatever the locale; the bytes of a UTF-8 character pass through
// untouched.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Calendar date and time of a file time, "%04d%02d%02d,%02d%02d%02d".
std::string TimeFields(const Core::FILETIME& time) {
    Core::SYSTEMTIME fields{};
    Core::Platform::FileTimeToSystemTime(time, fields);
    char text[32];
    // 5 March 2024, 14:07:09 becomes "20240305,140709": the fields are padded with zeros, so each
    // part keeps its width.
    std::snprintf(text, sizeof text, "%04d%02d%02d,%02d%02d%02d", fields.wYear, fields.wMonth, fields.wDay, fields.wHour,
                  fields.wMinute, fields.wSecond);
    return text;
}

// Joins creation, last access and last write in that order. Since each time holds a comma itself,
// a client gets six comma-separated fields, not three.
std::string GetTimes(MStorageFileSystem& storage) {
    Core::FILETIME creation{}, lastAccess{}, lastWrite{};
    storage.GetTimes(creation, lastAccess, lastWrite);
    return TimeFields(creation) + "," + TimeFields(lastAccess) + "," + TimeFields(lastWrite);
}

std::string Text(const ACE_CString& text) { return std::string(text.c_str(), text.length()); }

// Lists the drives by opening the handler with an empty drive and filter and stepping through its
// entries. A failed open or an empty list leaves the answer as it was, with no error code set.
void Drives(const Context& c) {
    if (c.storage.Open("", "") != 0 || !c.storage.First()) return;
    std::string records;
    do {
        // Byte 0x1e goes between records and 0x1c between the three fields of one, so two drives
        // give one 0x1e and four 0x1c, with no separator at the end.
        if (!records.empty()) records += '\x1e';
        records += Text(c.storage.GetName()) + '\x1c' + Text(c.storage.GetValue("label")) + '\x1c' +
                   Text(c.storage.GetValue("driver_support_list"));
    } while (c.storage.Next());
    c.answer.result = records;
}

// "loadmedia" and "ejectmedia": with "drive" the tray door only.
void Door(const Context& c, bool open) {
    // With a drive named, neither the handler nor the answer is touched; without one, the
    // handler's own call decides between "1" and "0" with the last error.
    if (const auto drive = c.Param("drive")) {
        MoveTrayDoor(open, *drive);
        return;
    }
    c.ResultOrLastError((open ? c.storage.EjectMedia() : c.storage.LoadMedia()) != 0);
}

using Action = std::function<void(const Context&)>;

// The actions, in the order the action word is compared with them.
const std::vector<std::pair<const char*, Action>>& Actions() {
    // Built on the first call and shared afterwards. Names must be in lower case here, because the
    // word compared with them has been lower-cased.
    static const std::vector<std::pair<const char*, Action>> actions = {
        {"open",
         [](const Context& c) {
             const auto drive = c.Required("drive");
             if (!drive) return;
             // The driver choice has to reach the handler before Open, which it is meant to
             // affect; without the parameter no such command is sent.
             if (const auto driver = c.Param("driver")) c.storage.Command("driver", driver->c_str());
             // The handler's return value becomes the error code directly, with no text beside it.
             // The temporary filter string lives until the call has returned.
             c.answer.error_code = c.storage.Open(drive->c_str(), c.Param("filter").value_or("").c_str());
         }},
        {"close", [](const Context& c) { c.storage.Close(); }},
        {"first", [](const Context& c) { c.Result(c.storage.First()); }},
        {"next", [](const Context& c) { c.Result(c.storage.Next()); }},
        {"getfileinfo",
         [](const Context& c) {
             // Clients tell the fields apart by position: path, name, size, the six time fields as
             // one part, attributes, each closed by a semicolon, the last one too.
             c.answer.result = Text(c.storage.GetPath()) + ";" + Text(c.storage.GetName()) + ";" +
                               std::to_string(c.storage.GetSize()) + ";" + GetTimes(c.storage) + ";" +
                               Text(c.storage.GetAttrib()) + ";";
         }},
        {"getpath", [](const Context& c) { c.Result(c.storage.GetPath()); }},
        {"getname", [](const Context& c) { c.Result(c.storage.GetName()); }},
        {"getsize", [](const Context& c) { c.answer.result = std::to_string(c.storage.GetSize()); }},
        {"gettimes", [](const Context& c) { c.answer.result = GetTimes(c.storage); }},
        {"getattrib", [](const Context& c) { c.Result(c.storage.GetAttrib()); }},
        {"exists",
         [](const Context& c) {
             if (const auto path = c.Required("filepath")) c.Result(c.storage.Exists(path->c_str()));
         }},
        {"delete",
         [](const Context& c) {
             if (const auto path = c.Required("filepath")) c.answer.error_code = c.storage.Delete(path->c_str());
         }},
        {"loadmedia", [](const Context& c) { Door(c, false); }},
        {"ejectmedia", [](const Context& c) { Door(c, true); }},
        {"mediaready", [](const Context& c) { c.ResultOrLastError(c.storage.MediaReady()); }},
        {"erase", [](const Context& c) { c.Result(c.storage.Erase(IsQuickErase(c.Param("quickerase").value_or("0")))); }},
        {"format", [](const Context& c) { c.storage.Format(DecimalParameter(c.Param("mode").value_or("0"))); }},
        {"progress",
         [](const Context& c) {
             // A driver whose last job failed answers 100 with a write fault:
             // the answer then carries the fault, so that it never reads as done.
             Disc::SetLastError(Disc::kErrorSuccess);
             // With the last error cleared just before, a write fault found after this call comes
             // from the call itself and not from an earlier command.
             const int progress = c.storage.Progress();
             char text[16];
             // Padded to three characters: 7 gives two blanks and "7", 100 gives "100".
             std::snprintf(text, sizeof text, "%3d", progress);
             c.answer.result = text;
             if (progress == 100 && Disc::GetLastError() == Disc::kErrorWriteFault) {
                 c.answer.error_code = static_cast<int32_t>(Disc::kErrorWriteFault);
                 c.answer.error_msg = Disc::ErrorText(Disc::kErrorWriteFault);
             }
         }},
        {"waitforcompletion", [](const Context& c) { c.storage.WaitForCompletion(); }},
        {"supportedmediatypes", [](const Context& c) { c.answer.result = std::to_string(c.storage.SupportedMediaTypes()); }},
        {"mediatype", [](const Context& c) { c.Result(c.storage.MediaType()); }},
        {"supportedwritingspeeds", [](const Context& c) { c.answer.result = std::to_string(c.storage.SupportedWritingSpeeds()); }},
        {"setwritespeed", [](const Context& c) { c.Result(c.storage.SetWriteSpeed(DecimalParameter(c.Param("speed").value_or("1")))); }},
        {"getmediaid", [](const Context& c) { c.Result(c.storage.MediaID()); }},
        {"setmediaid",
         [](const Context& c) {
             if (const auto label = c.Required("label")) c.storage.MediaID(label->c_str());
         }},
        {"getvalue",
         [](const Context& c) {
             if (const auto name = c.Required("name")) c.Result(c.storage.GetValue(name->c_str()));
         }},
        {"endsession", [](const Context& c) { c.Result(c.storage.EndSession()); }},
        {"freespace", [](const Context& c) { c.answer.result = std::to_string(c.storage.FreeSpace()); }},
        {"drives", Drives},
        {"addfile",
         [](const Context& c) {
             const auto path = c.Required("filepath");
             if (!path) return;
             // Replaces the whole answer with the one from AddFiles. Any number but 0 asks for the
             // original form; a word such as "yes" has no digits, reads as 0 and means a copy.
             c.answer = AddFiles(c.storage, *path, DecimalParameter(c.Param("original").value_or("0")) != 0);
         }},
        {"dump", [](const Context& c) { c.storage.Command("dump", ""); }},
    };
    return actions;
}

}  // namespace

bool IsQuickErase(const std::string& value) {
    // This is a substring search: "TRUE" is found as "true", while "0" and "false" are not found.
    // An empty value is found at position 0 and so counts as quick, whereas an absent "quickerase"
    // is passed in as "0" and does not.
    return std::string_view("1,true,on,yes,enable,set").find(Lower(value)) != std::string_view::npos;
}

int DecimalParameter(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    // At most one sign is taken, so "+-5" stops at the second sign and reads as 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Capping at 2147483648, one above INT_MAX, keeps a long row of digits from overflowing
        // and still lets a negative number reach INT_MIN: "-9999999999" gives -2147483648, and
        // "9999999999" is lowered to 2147483647 below.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

DispatchOutcome Dispatch(const CommandParams& params, MStorageFileSystem& storage) {
    DispatchOutcome outcome;
    CommandAnswer& answer = outcome.answer;
    // Found only under the lower-case key, which is how ParseCommandText stores every key.
    const auto action = params.find("action");
    if (action == params.end()) {
        answer = {-1, "Invalid/Missing Parameter -> [ACTION]", {}};
        return outcome;
    }
    const std::string word = Lower(action->second);
    // Kept out of the table because an action sees only the Context and could not set the
    // outcome's flag. The handler is not called.
    if (word == "shutdown") {
        outcome.shutdown = true;
        return outcome;
    }
    for (const auto& [name, run] : Actions()) {
        if (word != name) continue;
        ACE_DEBUG((LM_DEBUG, ACE_TEXT("Command <%s>\n"), name));
        // A failure inside the handler or a driver answers this command; the
        // service goes on with the next.
        try {
            run(Context{params, storage, answer});
        } catch (const Core::Exception& e) {
            // Assigning the whole answer drops any result or code the action had already written,
            // so a failure never carries half a result.
            answer = {-1, e.Message(), {}};
        } catch (const std::exception& e) {
            answer = {-1, e.what(), {}};
        } catch (...) {
            answer = {-1, "Unhandled Exception", {}};
        }
        return outcome;
    }
    // Reached only when no name matched; the word is quoted as the client spelled it, not
    // lower-cased.
    answer = {-1, "Unknown Action [" + action->second + "]", {}};
    return outcome;
}
