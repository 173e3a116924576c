#!/bin/sh
# Installs, through apt-get, every Debian package that the build and the tests
# need and that is not installed yet. Safe to run again.
set -eu

packages="
cmake ninja-build g++ lld pkg-config
libgtest-dev libgmock-dev libbenchmark-dev
libboost-regex-dev zlib1g-dev libbz2-dev libssl-dev libcap-dev libexpat1-dev libace-dev
qt6-base-dev libqt6gui6 xvfb
attr pigz mailutils
libburn-dev libisofs-dev libisoburn-dev xorriso
icoutils help2man desktop-file-utils man-db
libdeflate-dev
"

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
        missing="$missing $p"
    fi
done

if [ -n "$missing" ]; then
    echo "Installing:$missing"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
fi
