#!/usr/bin/env bash
# Sets up, builds and runs the player on the bundled game. Extra arguments go to the player.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
# Without --game the player runs the bundled game, assembled beside it in build/game.
exec build/vintrel "$@"
