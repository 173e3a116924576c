/*
 * Raises an error with the caller's own code when run off the registered main thread.
 */
#include "MainThreadCheck.h"

#include "Object/Exception.h"
#include "Platform/System.h"
#include "Thread/MCriticalSection.h"

#include <cerrno>

void RequireMainThread(int checkCode) {
    if (Core::Platform::CurrentThreadId() != Core::GetMainThread())
        Core::Raise(checkCode, "Only main thread allowed");
}
