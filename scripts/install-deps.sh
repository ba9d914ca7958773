#!/usr/bin/env bash
# Installs the Debian packages VornTerm needs to build, test and run. Installs only what is
# missing, so a second run costs one dpkg query.
set -euo pipefail

packages=(
  # build and test
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config make
  libgtest-dev libgmock-dev libbenchmark-dev
  # libraries
  libicu-dev nlohmann-json3-dev libasio-dev liburiparser-dev libsystemd-dev
  libsecret-1-dev libx11-dev libxcb1-dev qt6-base-dev fonts-dejavu-core
  # CJK glyphs for the canvas pixel tests (the fallback font for characters DejaVu lacks)
  fonts-wqy-microhei
  # Devanagari and Thai, for the language menu's Hindi and Thai names
  fonts-lohit-deva fonts-tlwg-loma-ttf
  libqt6svg6
  # the terminals the benchmarks measure against
  libvterm-dev libtsm-dev
  stterm xterm
  # real peers for the tests
  openssh-server openssh-client socat iproute2 dbus python3-dbus python3-gi
  libsecret-tools gnome-keyring
  # packaging checks and `make install`
  desktop-file-utils appstream file x11-utils
  xvfb xauth x11-apps imagemagick xdotool trayer x11-xkb-utils xclip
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

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
