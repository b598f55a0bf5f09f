#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets everything up and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target lumask2
exec ./build/app/lumask2
