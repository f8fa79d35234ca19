#!/usr/bin/env bash
# Installs what is missing, builds the whole kit (library, command-line tool,
# Windows programs) into build/, and runs the command-line tool's demo.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
cli/demo.sh build/cli/pkinova
