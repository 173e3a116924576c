// The rule that only the main (user-interface) thread touches views.
#pragma once

// Raises "<checkCode>,Only main thread allowed, <system text>" unless the
// calling thread is the one recorded with Core::SetMainThread.
void RequireMainThread(int checkCode);
