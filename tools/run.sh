#!/bin/bash
# Installs, builds and starts Tessmarline.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh release
exec build/release/app/tessmarline "$@"
