#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Velmora needs, and the extra
# packages named as arguments (scripts that need more, such as fuzz.sh, pass theirs).
# Idempotent: packages already present are not fetched again. Run as root (or with sudo).
set -euo pipefail

packages=(
    # toolchain
    build-essential cmake ninja-build pkg-config git
    # core libraries
    libcurl4-openssl-dev libpugixml-dev libsimdjson-dev libssl-dev
    # tests and benchmarks
    googletest libgtest-dev libgmock-dev libbenchmark-dev hyperfine nlohmann-json3-dev
    # validators of the desktop entry and the AppStream metainfo
    desktop-file-utils appstream
    # the sandbox marketplace
    libcpp-httplib-dev libgd-dev zlib1g-dev
    # the relay
    libmicrohttpd-dev libhiredis-dev
    # the window
    qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools
    libqt6webenginecore6-bin libgl1-mesa-dri
    # running without a display, and Chinese text on screen
    xvfb xauth fonts-noto-cjk
    # scripts/run.sh --screenshot: finding the window and saving a picture of it
    x11-utils imagemagick
    # the relay's deployment tests: nginx with the shipped site, curl and openssl as its https
    # client, systemd-analyze for the units
    nginx curl openssl python3 systemd
    # the relay's shared cache tests: a real Redis on a loopback port
    redis-server
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
