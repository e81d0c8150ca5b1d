#!/bin/sh
# Installs the Debian packages Bramet builds, runs and tests with.
# Skips apt entirely when every package is already present.
set -eu

PACKAGES="build-essential cmake ninja-build pkg-config lld-16 \
  libgtkmm-3.0-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libgtksourceview-4-dev \
  libpoppler-glib-dev libqpdf-dev librsvg2-dev \
  libsqlite3-dev libzip-dev zlib1g-dev nlohmann-json3-dev \
  libpcre2-dev libicu-dev libmodest-dev libfmt-dev \
  libsecret-1-dev libssl-dev uuid-dev libasound2-dev \
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev \
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good \
  libgtest-dev libgmock-dev libbenchmark-dev \
  fonts-opendyslexic fonts-jetbrains-mono \
  libx11-dev libxtst-dev xvfb xauth dbus gnome-keyring imagemagick poppler-utils zip unzip \
  python3 universal-ctags"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -z "$missing" ]; then
  exit 0
fi

echo "Installing missing packages:$missing"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
else
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
# shellcheck disable=SC2086
$SUDO apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=600 $missing
