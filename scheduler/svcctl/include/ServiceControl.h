// The service control library libcwsvcctl.so: plain C functions that the
// service program and the schedule library look up by name.
//
// install, uninstall, start, stop and status act on the scheduler service
// through one back end, chosen once per process: systemd where it runs, the
// plain one elsewhere (ServiceIdentity: the variable that forces either).
// Each first checks the service program, cwplansvc beside the program that
// loaded the library: 3 when it is missing, 4 when its path is not absolute.
// Other failures answer the errno of the step that failed.
//
// Diagnostic lines go to standard output.
#pragma once

extern "C" {

// 0 when the service is installed afterwards (also when it was before);
// 1 when it was made but is not there afterwards.
int install();
// 0 when the service is gone afterwards (also when it never was); 1 when it
// is still there.
int uninstall();
// 0 when the service runs within 10 s (also when it ran before); 6 when it is
// not installed; 5 when it did not come up in time (it is stopped again).
int start();
// 0 when the service was not running or has stopped; 5 when it did not stop
// within 10 s.
int stop();
// The service's state: 0 stopped, 1 stopping, 4 running, 5 starting, 9 any
// other state, 10 not installed.
int status();
// Starts the command line as the user named account (the owner of the job
// file) and does not wait for it: 0, or the errno of the refusal or failure.
int launch_schedule(char* commandLine, const char* account);
// The same, and once the started job has ended, ended is called on a thread
// of the library's own with its exit status (128 + the signal for a job
// killed by one) and context. Not called when the start failed. The library
// stays loaded once it was (a waiting thread runs its code).
typedef void (*JobEndedFunc)(int exitStatus, void* context);
int launch_schedule_watched(char* commandLine, const char* account, JobEndedFunc ended, void* context);

}
