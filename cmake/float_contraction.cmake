# Every frame, picture and sample is the same whatever CPU the build is made
# for. GCC fuses a*b+c into one multiply-add wherever the target has one (arm64
# always, x86-64 with -march=x86-64-v3 or native), rounding once instead of
# twice: a wave or a scroller then lands a pixel off from the amd64 build.
# Without contraction x86-64 gets the same machine code as before, so this
# costs nothing there. Compile options follow CMAKE_CXX_FLAGS on the command
# line, so a packager's CXXFLAGS (-march=..., even -ffp-contract=fast) cannot
# undo it. The main project, its sanitizer builds and the fuzzing project
# all include this file.
add_compile_options(-ffp-contract=off)
