#!/usr/bin/env bash
# Builds the project and runs the main job on the default device.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
if [ -x build/release/bin/demo ]; then
  exec build/release/bin/demo "$@"
fi
echo "Built:"
find build/release/bin build/release/lib -maxdepth 1 -type f -perm -u+x | sort
