#include "EngineCommandLine.h"

#include "Platform/ProcessArguments.h"

namespace {

using Core::MString;

// The original text of line from 1-based position start, count bytes long,
// trimmed. The lower-cased copy that was searched has the same positions.
MString Original(const MString& line, int start, int count) { return line.SubString(start, count).Trim(); }

}  // namespace

MString GetArgumentLine(const std::vector<std::string>& processArguments) {
    std::string line;
    for (size_t i = 1; i < processArguments.size(); ++i) {
        line += processArguments[i];
        line += ' ';
    }
    return MString(std::string_view(line));
}

MString GetArgumentLine() { return GetArgumentLine(Core::Platform::ProcessArguments()); }

MString GetArgument(const MString& key, const MString& argumentLine) {
    const MString lower = argumentLine.LowerCase();
    if (lower.Length() == 0) return MString("");
    const MString lowerKey = key.LowerCase();
    if (lowerKey == MString("job")) {
        const int at = lower.Pos(MString(".xml"));
        if (at > 0) return Original(argumentLine, 1, at + 3);
    }
    if (lowerKey.Length() > 1 && lowerKey[1] == '-') {
        const int at = lower.Pos(MString(" ") + lowerKey);
        if (at == 0) return MString("");
        const int start = at + 1 + lowerKey.Length();
        int end = lower.Pos(' ', start);
        if (end == 0) end = lower.Length() + 1;
        return Original(argumentLine, start, end - start);
    }
    if (lowerKey.Length() == 0) return argumentLine;
    return MString("");
}

MString GetArgument(const MString& key) { return GetArgument(key, GetArgumentLine()); }

MString GetJobArgument() { return GetArgument(MString("job")); }

CommandLineValues ReadCommandLineValues(const MString& argumentLine) {
    CommandLineValues values;
    values.verifyLevel = static_cast<int>(GetArgument(MString("-c"), argumentLine).ToIntDef(0));
    values.scheduleId = GetArgument(MString("-r"), argumentLine);
    values.jobArgument = GetArgument(MString("job"), argumentLine);
    return values;
}
