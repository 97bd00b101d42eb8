#!/usr/bin/env bash
# Installs, with apt-get, whatever this project needs and the machine lacks.
# Safe to run again: packages already installed are skipped and, when nothing
# is missing, apt is not touched at all.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev fonts-dejavu-core
  qt6-translations-l10n # Qt's own texts in European Portuguese, which the game loads
  desktop-file-utils appstream dpkg-dev file python3
  clang-format # the code's layout, checked by the tests
  # the Debian package: built with dh from git's file list, then checked;
  # dpkg-buildpackage refuses to start without build-essential
  build-essential debhelper lintian git
  weston qt6-wayland # the Wayland test: headless compositor, Qt's client plugin
  libxcb1-dev # the window-manager hints and frame request, on Qt's own X connection
  libfontconfig-dev # start-up loads fontconfig's configuration on a thread of its own
  libwayland-dev # whether a Wayland compositor draws the captions itself
  metacity openbox x11-utils xdotool wmctrl # the X window-manager test: two real window managers, xprop/xwininfo, Alt+F4, state requests
  kwin-x11 kwin-style-breeze # and KWin with its Breeze borders: it does not tell its borders before it maps a window
  xvfb dbus-daemon dbus-bin at-spi2-core python3-pyatspi # private buses; the game read and played over a real accessibility bus
  # the chime's player: the PulseAudio client library (PipeWire serves it too)
  libpulse-dev
  # the chime's test: a private PipeWire with its PulseAudio server, a session
  # manager and bus for it, and pactl/parecord/paplay to drive and record it
  pipewire pipewire-pulse wireplumber dbus pulseaudio-utils
)

# KWin 6 (Debian 13) binds its shortcuts, Alt+F4 among them, through a daemon
# of its own, started over the session bus; KWin 5 binds them itself.
if apt-cache show kglobalacceld >/dev/null 2>&1; then
  packages+=(kglobalacceld)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  sudo_cmd=(sudo)
fi
# Through sudo too, which would drop it from the environment.
apt_env=(env DEBIAN_FRONTEND=noninteractive)
"${sudo_cmd[@]}" "${apt_env[@]}" apt-get update -qq
"${sudo_cmd[@]}" "${apt_env[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
