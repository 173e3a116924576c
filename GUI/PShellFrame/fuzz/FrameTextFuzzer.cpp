// Any text fed to the frame's readers: "window.ini", the help map, os-release
// and /proc/meminfo. None may fail, read past the text or give an answer
// outside what it promises: bounds clamped onto a screen lie on it, a usage
// is a percentage, a help id is 0 unless the text holds a digit.
#include "ContextHelp.h"
#include "SystemInfo.h"
#include "WindowPosition.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    const QRect current(10, 20, 800, 600);
    const QRect read = Frame::ReadWindowPosition(text, current);
    const QRect screen(0, 0, 1024, 768);
    const QRect placed = Frame::ClampToScreen(read, screen);
    if (read.width() > 0 && read.height() > 0 && !screen.contains(placed)) std::abort();

    const std::string page = size > 0 && data[0] % 2 == 0 ? "backup/files" : "";
    const int id = Frame::HelpContextId(text, page, "tree");
    if (id != 0 && text.find_first_of("123456789") == std::string::npos) std::abort();

    (void)Frame::OsNameFromRelease(text);
    const Frame::MemoryFigures memory = Frame::MemoryFromMeminfo(text);
    if (Frame::UsagePercent(memory.ramTotal, memory.ramAvailable) > 100) std::abort();
    if (Frame::UsagePercent(memory.swapTotal, memory.swapFree) > 100) std::abort();
    return 0;
}
