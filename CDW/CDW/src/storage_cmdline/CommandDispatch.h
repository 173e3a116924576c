// Executing one command of the disc command protocol on the storage handler.
//
// The action word, in any case, picks one of the protocol's actions; each
// reads its parameters from the map, calls the handler and fills the answer:
// error code 0 and the result text, the handler's or the system's error code
// and text, or -1 with the service's own text for a missing action or
// parameter, an unknown action word, a file that failed to be added, and any
// failure raised by the handler or a driver during the action.
#pragma once

#include "CommandFile.h"
#include "ResultFile.h"

class MStorageFileSystem;

struct DispatchOutcome {
    CommandAnswer answer;
    // The action was "shutdown": the service ends once the answer is written.
    bool shutdown = false;
};

DispatchOutcome Dispatch(const CommandParams& params, MStorageFileSystem& storage);

// Whether an "erase" asks for a quick erase: the lower-cased value is found
// inside "1,true,on,yes,enable,set".
bool IsQuickErase(const std::string& value);

// A decimal parameter read as the C library's atol reads it (leading blanks
// and a sign accepted, digits up to the first other character, 0 without
// any), held within the range of int.
int DecimalParameter(const std::string& text);
