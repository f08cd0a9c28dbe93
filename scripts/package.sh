#!/usr/bin/env bash
# Builds a Release tree with the given deployment values into build-package/ and makes its Debian
# packages with CPack: the program's, then the relay's (velmora-relay). Prints their paths, one a
# line in that order (the build's messages go to stderr).
#
#   scripts/package.sh [cmake -D options...]
#
# Every run configures afresh, so only the options given apply: a branded build leaves nothing
# behind for the next one. Without options the program's package is the demo on the bundled
# sandbox. A publisher's packages, for example:
#   scripts/package.sh -DVELMORA_SITE_ROOT=https://www.example.com/ \
#       -DVELMORA_AFFILIATE_NICK=mynick ... -DVELMORA_PACKAGE_NAME=example-shopper \
#       -DVELMORA_PACKAGE_VERSION=7.2-1 -DVELMORA_PACKAGE_MAINTAINER="Example <dev@example.com>"
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
-h | --help)
    sed -n '2,13s/^# \{0,1\}//p' "$0"
    exit 0
    ;;
esac

# CPack needs file and dpkg-shlibdeps (dpkg-dev) to find the libraries' packages.
bash scripts/install-deps.sh file dpkg-dev
build="build-package"
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# Warnings stay warnings here: at -O3 GCC 12 reports false overlaps inside std::string (-Wrestrict)
# that the development builds, which fail on every warning, never see.
cmake --fresh -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCHMARKS=OFF -DVELMORA_WARNINGS_AS_ERRORS=OFF \
    "${launcher[@]}" "$@" >&2
cmake --build "$build" -j2 >&2

rm -rf "$build/packages"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$PWD/$build/packages" >&2
program=""
relay=""
while IFS= read -r -d '' package; do
    if [ "$(dpkg-deb --field "$package" Package)" = velmora-relay ]; then
        relay="$package"
    else
        program="$package"
    fi
done < <(find "$build/packages" -maxdepth 1 -name '*.deb' -print0)
if [ -z "$program" ]; then
    echo "package.sh: CPack made no package of the program" >&2
    exit 1
fi
realpath "$program"
# A build without the relay (none in its tree) makes the program's package alone.
if [ -n "$relay" ]; then
    realpath "$relay"
fi
