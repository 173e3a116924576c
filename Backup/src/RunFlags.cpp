/*
 * Holds the one set of run flags that all callers share.
 */
#include "RunFlags.h"

RunFlags& GetRunFlags() {
    static RunFlags flags;
    return flags;
}
