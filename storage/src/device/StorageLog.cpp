#include "StorageLog.h"

#include <ace/Log_Msg.h>

namespace StorageLog {

void Error(const char* unit, int line, const char* function, const std::string& text) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("E|%P|%t|%D|%s|%05d|%s|%s\n"), unit, line, function, text.c_str()));
}

void Unhandled(const char* unit, int line, const char* function) {
    ACE_ERROR((LM_CRITICAL, ACE_TEXT("X|%P|%t|%D|%s|%05d|%s|%s\n"), unit, line, function, "Unhandled Exception"));
}

void Info(const char* unit, int line, const char* function, const std::string& text) {
    ACE_DEBUG((LM_INFO, ACE_TEXT("!|%P|%t|%D|%s|%05d|%s|%s\n"), unit, line, function, text.c_str()));
}

void Debug(const char* unit, int line, const std::string& text) {
    ACE_DEBUG((LM_DEBUG, ACE_TEXT(" |%P|%t|%D|%s|%05d|%s\n"), unit, line, text.c_str()));
}

void DriverDebug(const char* unit, int line, const char* function, const std::string& text) {
    ACE_DEBUG((LM_DEBUG, ACE_TEXT("D|%P|%t|%D|%s|%05d|%s|%s\n"), unit, line, function, text.c_str()));
}

void Trace(const char* unit, const char* direction, const char* function) {
    ACE_DEBUG((LM_TRACE, ACE_TEXT("T|%P|%t|%D|%s|%s|%s\n"), unit, direction, function));
}

}  // namespace StorageLog
