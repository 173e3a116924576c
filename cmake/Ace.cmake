# ACE, from the system's pkg-config file, as the imported target PkgConfig::ACE.
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)
pkg_check_modules(ACE REQUIRED IMPORTED_TARGET GLOBAL ACE)
