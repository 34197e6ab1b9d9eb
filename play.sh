#!/bin/bash
# Builds the demo if needed, then plays it. Escape quits.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/setup.sh"
install_packages "${BUILD_PACKAGES[@]}" "${PLAY_PACKAGES[@]}"
build_demo --target kivurel data
cd "$KIVUREL_BUILD/data"
exec ../kivurel
