#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
# Idempotent: packages already present are left alone, so a second run is quick.
set -euo pipefail

PACKAGES=(
  # toolchain
  g++ cmake ninja-build ccache pkg-config make
  # Qt 5
  qtbase5-dev qtbase5-dev-tools libqt5svg5-dev qtmultimedia5-dev libqt5multimedia5-plugins
  libqt5websockets5-dev qtwebengine5-dev libqt5webchannel5-dev qttools5-dev qttools5-dev-tools
  libqt5x11extras5-dev
  # Qt's own texts in Chinese (the file dialogs' labels and buttons)
  qttranslations5-l10n
  # libraries called by the program
  libcurl4-openssl-dev libssl-dev openssl ca-certificates libcrypto++-dev libjsoncpp-dev
  libasound2-dev
  zlib1g-dev libpng-dev libminizip-dev libyuv-dev libcjson-dev libcpp-httplib-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth zbar-tools curl pgn-extract
  # the picture fuzz target's oracle: the JPEG library Qt's reader calls
  libjpeg-dev
  # a person's clicks and keys through the X server (XTest) for tests and demos on a display
  libxtst-dev
  # the input focus handed back where the X server has it (libxcb)
  libxcb1-dev
  # a window manager on the tests' X server, where windows must be placed and focused as
  # on a desktop
  openbox
  # fonts: a CJK font aliased for the interface's font name
  fontconfig fonts-wqy-microhei
  # the chat's emoji pictures, drawn at build time from a colour emoji font
  python3 python3-pil fonts-noto-color-emoji
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get update -qq
  "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The interface asks for "Microsoft YaHei"; map it to the installed CJK font.
conf_dir=/etc/fonts/conf.d
conf_file=$conf_dir/60-kalmorvend-yahei.conf
if [ ! -f "$conf_file" ]; then
  tmp=$(mktemp)
  cat >"$tmp" <<'XML'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <alias binding="same">
    <family>Microsoft YaHei</family>
    <prefer><family>WenQuanYi Micro Hei</family></prefer>
  </alias>
  <alias binding="same">
    <family>Microsoft Yahei</family>
    <prefer><family>WenQuanYi Micro Hei</family></prefer>
  </alias>
  <alias binding="same">
    <family>微软雅黑</family>
    <prefer><family>WenQuanYi Micro Hei</family></prefer>
  </alias>
</fontconfig>
XML
  if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi
  "${SUDO[@]}" install -m 0644 "$tmp" "$conf_file"
  rm -f "$tmp"
  "${SUDO[@]}" fc-cache -f >/dev/null 2>&1 || true
fi
