/*
 * Builds the fixed text of the kill job and writes it into the job folder. WriteKillJobFile takes
 * the text from KillJobText and hands it to ReplaceFile in one piece, passing on its result.
 */
#include "KillJobFile.h"

#include "Platform/FileIO.h"

namespace Tray {

std::string KillJobText() {
    // The lines stand here without their ends; the loop below adds CR LF to each, the last one
    // included.
    static constexpr const char* kLines[] = {
        "<node name=\"_kill\">",
        "  <node name=\"Schedule\">",
        "    <node name=\"001\">",
        "      <node name=\"Args\" value=\"_kill.xml -r001\"/>",
        "      <node name=\"BeginDate\" value=\"2000-01-01\"/>",
        "      <node name=\"DaysOfTheMonth\" value=\"1\"/>",
        "      <node name=\"DaysOfTheWeek\" value=\"1\"/>",
        "      <node name=\"EndDate\" value=\"2100-01-01\"/>",
        "      <node name=\"EveryDays\" value=\"1\"/>",
        "      <node name=\"EveryWeeks\" value=\"1\"/>",
        "      <node name=\"StartTime\" value=\"  :  :  \"/>",
        "      <node name=\"Timeout\"/>",
        "      <node name=\"Type\" value=\"KillJob\"/>",
        "      <node name=\"Weekdays\" value=\"1\"/>",
        "      <node name=\"Weekends\" value=\"1\"/>",
        "    </node>",
        "  </node>",
        "</node>",
    };
    std::string text;
    for (const char* line : kLines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

int WriteKillJobFile(const std::string& jobFolder) {
    // Folder and name are joined as they are. Without the closing "/", a folder "jobs" would give
    // "jobs_kill.xml" beside the folder instead of a file in it.
    return Core::Platform::ReplaceFile(jobFolder + kKillJobFileName, KillJobText(), 0600,
                                       Core::Platform::ModeOnReplace::Given);
}

}  // namespace Tray
