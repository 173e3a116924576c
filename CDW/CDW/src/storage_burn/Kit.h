// The burning kit's headers, for C++. libburn puts its declarations into the
// namespace burn when compiled as C++, and libisoburn's functions name
// libburn's types unqualified, so libisoburn's header is read inside that
// namespace too (its functions keep their C names).
#pragma once

#include <cstdint>
#include <inttypes.h>
#include <sys/time.h>
#include <sys/types.h>

#include <libburn/libburn.h>
#include <libisofs/libisofs.h>

namespace burn {
#include <libisoburn/libisoburn.h>
}  // namespace burn
