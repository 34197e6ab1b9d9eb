# KIVUREL_SANITIZERS picks the sanitizers a build is instrumented with, for
# the main build and for the builds the check scripts make of their own:
#   address  AddressSanitizer (with LeakSanitizer), UndefinedBehaviorSanitizer
#            and float-to-integer overflow; every finding ends the program
#   thread   ThreadSanitizer
# Empty (the default) builds without them.
set(KIVUREL_SANITIZERS "" CACHE STRING "Sanitizers to build with: empty, address or thread")
set_property(CACHE KIVUREL_SANITIZERS PROPERTY STRINGS "" address thread)

if(KIVUREL_SANITIZERS STREQUAL "address")
  set(KIVUREL_SANITIZER_FLAGS -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
      -fno-omit-frame-pointer)
elseif(KIVUREL_SANITIZERS STREQUAL "thread")
  set(KIVUREL_SANITIZER_FLAGS -fsanitize=thread)
elseif(KIVUREL_SANITIZERS STREQUAL "")
  set(KIVUREL_SANITIZER_FLAGS "")
else()
  message(FATAL_ERROR "KIVUREL_SANITIZERS is '${KIVUREL_SANITIZERS}'; it takes address, thread or nothing")
endif()
add_compile_options(${KIVUREL_SANITIZER_FLAGS})
add_link_options(${KIVUREL_SANITIZER_FLAGS})
