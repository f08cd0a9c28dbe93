#!/usr/bin/env bash
# Renders the program's icon from its drawing (data/icons/hicolor/scalable/apps/) into the PNG
# sizes that desktops look up. The PNGs are kept in the repository; run this after changing the
# drawing and look at the results before committing them.
set -euo pipefail
cd "$(dirname "$0")/../data/icons/hicolor"

bash ../../../scripts/install-deps.sh librsvg2-bin
name=org.velmora.Velmora
for size in 16 32 48 64 128 256; do
    mkdir -p "${size}x${size}/apps"
    rsvg-convert --width "$size" --height "$size" "scalable/apps/$name.svg" \
        --output "${size}x${size}/apps/$name.png"
done
