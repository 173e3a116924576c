// liboptionstore.so: the settings ("config/" values of "cairnstow.ini") and
// the application event log for programs that do not use the core's objects.
// Load it with dlopen by absolute path and look the functions up by name.
// Strings are NUL-terminated 8-bit texts. Nothing here raises: a failure of
// the core gives -1.
#pragma once

extern "C" {

// Copies the value of the setting "config/" + name, its path variables
// expanded when it holds "%", into buffer and answers 0 when buffer holds at
// least its length + 1 characters; otherwise copies nothing and answers
// that length + 1 (so a null buffer asks for the size). A missing setting is
// the empty value.
int GetOption(const char* name, char* buffer, int size);

// Stores value under "config/" + name; "cairnstow.ini" is written at once.
// Answers 0.
int SetOption(const char* name, const char* value);

// Appends the event line "time,where,SOURCE word(code): text" to
// "cairnstow.log". type 0 is "STATUS" (code + 100), 1 "WARNING" (+ 500), 2
// "WARNING" (+ 900), any other no word (+ 0); a source that is "SCHEDULER"
// in any case adds 3000. Answers 0, also when the log cannot be written.
int ApplicationEvent(int type, int code, const char* source, const char* where, const char* text);
}
