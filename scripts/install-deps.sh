#!/usr/bin/env bash
# Installs every Debian package the agent builds and tests with. Idempotent; run as root.
set -euo pipefail

packages=(
  # build tools
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev clang-format lld
  # libraries
  libboost-dev libboost-filesystem-dev libboost-system-dev libboost-thread-dev libboost-serialization-dev
  libboost-regex-dev
  libwxgtk3.2-dev libsoci-dev libsqlite3-dev libssl-dev nlohmann-json3-dev libminizip-dev zlib1g-dev
  libpaho-mqttpp-dev libpaho-mqtt-dev qt6-base-dev
  # the installer: lrelease (qt_add_lrelease) and Qt's own Spanish and Portuguese texts
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  libgtest-dev libgmock-dev libbenchmark-dev
  # tools the tests run
  sqlite3 openssl unzip zip jq mosquitto mosquitto-clients xvfb procps util-linux python3 imagemagick libxml2-utils
  curl iproute2 tinyproxy-bin
  # the user program's dialogs: the Lato fonts beside it; locale definitions for the language tests
  fonts-lato locales
  # clicks on the user program's dialogs from outside (the consent tests)
  xdotool
  dmidecode
  valgrind
  time
  strace
  python3-websockets
  cups-daemon cups-client
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
