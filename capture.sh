#!/bin/bash
# Builds the demo and its capture tool if needed, then renders the whole demo
# to kivurel.mp4 in the current directory. Arguments go to the capture tool
# (./capture.sh --help lists them).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/setup.sh"
install_packages "${BUILD_PACKAGES[@]}" ffmpeg
build_demo --target kivurel_capture data
exec "$KIVUREL_BUILD/tools/capture/kivurel_capture" "$@"
