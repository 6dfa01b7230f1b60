#!/usr/bin/env bash
# Builds the installer and runs it on the demo product (tools/demo/): with a display the user
# drives its windows; without one it walks through them under Xvfb and prints the folder that
# holds a picture of each. As root it runs inside a private root and touches nothing of this
# machine's folders. The exit status is the installer's.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The same configuration as scripts/test.sh's normal build: a test build of the program, which
# the demo's walk needs for its window script.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" \
  -DMSETUP_SCRIPTING=ON -DMSETUP_LOOPBACK=ON >/dev/null
cmake --build build -j "$(nproc)" --target mdemorun
if [ -n "${DISPLAY:-}" ]; then
  exec ./build/tools/demo/mdemorun build/demo
fi
exec xvfb-run -a -s "-screen 0 1440x900x24" ./build/tools/demo/mdemorun --walk build/demo/screenshots build/demo
