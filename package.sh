#!/bin/bash
# Builds the demo in Release and writes the two release files to dist/: the
# Debian package and an archive that plays wherever it is unpacked. The
# release is built in a directory of its own, build-package/, configured
# here without sanitizers whatever build/ was configured with.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/setup.sh"
install_packages "${BUILD_PACKAGES[@]}" "${RELEASE_PACKAGES[@]}"
KIVUREL_BUILD="$KIVUREL_ROOT/build-package"
cmake -S "$KIVUREL_ROOT" -B "$KIVUREL_BUILD" -DCMAKE_BUILD_TYPE=Release -DKIVUREL_SANITIZERS= > /dev/null
build_demo --target kivurel kivurel_capture data install_files
echo "kivurel: packing the release"
"$KIVUREL_ROOT/scripts/make_release.sh" "$KIVUREL_BUILD" "$KIVUREL_ROOT/dist"
