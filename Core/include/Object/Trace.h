// Diagnostics and error simulation, both process-wide and off in normal use.
//
// Tracing: the mode is read once, when baselib is loaded, from marker files in
// the program folder. With "trace1.dat" a dump thread writes the latest trace
// point to standard error once a second; with only "trace2.dat" every trace
// point goes to "errors.log"; with neither, trace points are dropped.
//
// Error simulation: SimErr is the draw an error point consults after its real
// check passed; when it answers true the point reports
// "<code>,<message> (Simulated Error)" in place of going on. Simulation stays
// off until SimulateError is called, and then stays on for the process.
#pragma once

namespace Core {

// Records a trace point (a null text counts as empty). Mode 1: it becomes the
// latest point the dump thread writes as "<text>\t<number>\r\n". Mode 2: unless
// the text holds "MString", "MReference", "MCriticalSection", "MPathString" or
// "MListImpl", "<text>\t<number>" is logged. Any thread may call it.
void LineTrace(const char* text, int number);

// Switches simulation on, for every code when code is 0 and only for code
// otherwise, with a draw firing for about percent of the calls (0 to 100). A
// later call replaces code and percent but does not restart the draw.
void SimulateError(int code, float percent);

// The next draw: false until SimulateError was called. Every call advances
// the draw, also for a code that is filtered out; the sequence of draws
// repeats after 6355 of them.
bool SimErr(int code);

}  // namespace Core
