#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that are missing: those that building and
# running the program need, and with --tests also those of the tests, the
# fuzzing and the benchmarks (--list prints the program's). Without root, apt-get runs through sudo where
# sudo can run it (without a password, or asking for one on a terminal);
# otherwise the script prints the command to run as root and exits 1.
set -euo pipefail

program_packages=(
  g++ cmake ninja-build
  qt6-base-dev libxcb1-dev libxcb-randr0-dev libxkbcommon-dev
  fonts-dejavu-core
  libsimdjson-dev libfmt-dev
)
test_packages=(
  clang libclang-rt-14-dev
  googletest libgtest-dev libbenchmark-dev
  xvfb xdotool x11-utils x11-xserver-utils openbox icewm twm
  desktop-file-utils appstream man-db libglib2.0-bin
  build-essential dpkg-dev debhelper lintian
  dbus at-spi2-core python3-pyatspi
  qt6ct
  awesome wmaker i3-wm evilwm cwm
  python3 python3-shapely
  parallel
  postgresql postgresql-15-postgis-3
)

packages=("${program_packages[@]}")
case ${1:-} in
  "") ;;
  --tests) packages+=("${test_packages[@]}") ;;
  # The program's packages, for a message that names them.
  --list) echo "${program_packages[*]}"; exit 0 ;;
  *) echo "usage: $0 [--tests | --list]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  # sudo asks for a password on the terminal, and only where there is one.
  if command -v sudo >/dev/null 2>&1 &&
     { sudo -n true 2>/dev/null || { (: </dev/tty) 2>/dev/null && sudo -v; }; }; then
    sudo=(sudo)
  else
    echo "These packages are missing, and installing them needs root. As root, run:" >&2
    echo "  apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
fi

echo "Installing: ${missing[*]}"
# sudo passes no environment on: the setting goes on apt-get's command line.
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)
"${apt[@]}" update -qq
"${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
