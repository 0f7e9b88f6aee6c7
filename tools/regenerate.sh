#!/bin/sh
# Regenerates every committed asset under resources/ from tools/:
#   tools/regenerate.sh [BUILD_DIR]
# Needs the Qt 5 development packages, cmake, ninja-build, python3 and the
# Debian package fonts-dejavu-core. Linux Libertine is taken from its Debian
# package without installing it: installed, it would join the fallback fonts
# that the text tests see.
set -eu

tools=$(cd "$(dirname "$0")" && pwd)
resources="$tools/../resources"
build=${1:-/tmp/velmora-kestrine-tools}
dejavu=/usr/share/fonts/truetype/dejavu
fonts="$resources/data/Res/UI_THORNVALE_NET"

libertine=/usr/share/fonts/opentype/linux-libertine
if [ ! -f "$libertine/LinLibertine_RB.otf" ]; then
    unpacked=$(mktemp -d)
    trap 'rm -rf "$unpacked"' EXIT
    (cd "$unpacked" && apt-get download fonts-linuxlibertine >/dev/null && dpkg-deb -x fonts-linuxlibertine_*.deb root)
    libertine="$unpacked/root/usr/share/fonts/opentype/linux-libertine"
fi

cmake -S "$tools" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target artgen
"$build/artgen" "$resources"

icons="$resources/windows/icons"
python3 "$tools/icons/make_ico.py" "$resources/windows/app.ico" \
    "$icons/icon-16.png" "$icons/icon-24.png" "$icons/icon-32.png" "$icons/icon-48.png" \
    "$icons/icon-64.png" "$icons/icon-128.png" "$icons/icon-256.png"

python3 "$tools/fonts/rename_font.py" --family Tahoma --subfamily Bold \
    --unique "velmora_kestrine_preview: Tahoma Bold: DejaVu Sans Bold 2.37" \
    "$dejavu/DejaVuSans-Bold.ttf" "$fonts/TAHOMABD.TTF"
cp "$libertine/LinLibertine_RB.otf" "$fonts/Philosopher-Bold.otf"
cp "$dejavu/DejaVuSerif.ttf" "$fonts/FzTitleGameV2.ttf"
