#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program with the sample drive database.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
exec build/bin/k9300sim "$@"
