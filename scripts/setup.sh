#!/usr/bin/env bash
# Installs every package the build, the player and the tests need, when missing.
set -euo pipefail
PKGS=(
  g++ cmake ninja-build pkg-config git
  libsdl2-dev libcairo2-dev libpango1.0-dev fontconfig fonts-dejavu-core fonts-liberation2
  libopenal-dev libsndfile1-dev libpugixml-dev nlohmann-json3-dev nettle-dev zlib1g-dev
  libzip-dev libcurl4-openssl-dev libicu-dev
  libgtest-dev libgmock-dev libbenchmark-dev clang-14 libfuzzer-14-dev libclang-rt-14-dev
  xvfb xauth python3 espeak-ng
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq || true
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
