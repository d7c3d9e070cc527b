#!/bin/sh
# Draws the program's icons from the logo: icons/32x32.png, icons/128x128.png and icons/icon.ico (16, 24, 32, 48,
# 64 and 256 pixels, 32-bit). Chromium renders the SVG at each size, so small sizes are drawn, not shrunk.
# Needs Debian's chromium and imagemagick.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for size in 16 24 32 48 64 128 256; do
  # The logo is wider than tall: it sits in the middle of the square on a transparent ground.
  cat >"$work/$size.html" <<HTML
<!doctype html>
<html><body style="margin:0;height:${size}px;display:grid;place-items:center;background:transparent">
<img src="file://$root/ui/icono.svg" style="display:block;width:${size}px">
</body></html>
HTML
  chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --force-device-scale-factor=1 \
    --default-background-color=00000000 --window-size="$size,$size" \
    --screenshot="$work/shot-$size.png" "file://$work/$size.html" >/dev/null 2>&1
  convert "$work/shot-$size.png" -strip "PNG32:$work/$size.png"
done

mkdir -p "$root/icons"
cp "$work/32.png" "$root/icons/32x32.png"
cp "$work/128.png" "$root/icons/128x128.png"
convert "$work/16.png" "$work/24.png" "$work/32.png" "$work/48.png" "$work/64.png" "$work/256.png" \
  "$root/icons/icon.ico"
