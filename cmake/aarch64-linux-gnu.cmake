# Builds for 64-bit ARM (Debian's arm64) on another Debian machine, with
# Debian's cross compiler (crossbuild-essential-arm64) and the arm64 builds of
# the libraries (dpkg --add-architecture arm64; package.sh --arch arm64
# installs both):
#   cmake -S . -B build-arm64 --toolchain cmake/aarch64-linux-gnu.cmake -DKIVUREL_NATIVE_BUILD=build
# The pictures and the music come from the generators of a native build of
# the same sources (KIVUREL_NATIVE_BUILD): see the top CMakeLists.txt.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# Debian's wrapper reads the arm64 packages' .pc files only.
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for the arm64 libraries")
# What runs an arm64 program here: the release script lists the libraries
# the binaries load with the arm64 loader under it.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)
