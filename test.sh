#!/bin/bash
# Builds everything if needed, then runs every test headless.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/setup.sh"
install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
# shellcheck disable=SC2119  # build_demo takes build options; this script takes none
build_demo
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
ctest --test-dir "$KIVUREL_BUILD" --output-on-failure -j2
