# The optimisation of the program and its tests, read by CMake before it
# sets the flags of each build type (CMAKE_USER_MAKE_RULES_OVERRIDE): -O2,
# the level Debian builds its packages with, for Release (the package, the
# Windows program) as for RelWithDebInfo (the run and test commands), so that
# the program a user starts is optimised the same way whichever way it was
# built (CMake's own Release is -O3).
#
# RelWithDebInfo keeps line tables only (-g1): backtraces and sanitizer
# reports name the function, file and line, for a small part of the cost of
# full debug information, which took about 60 % of the compile time of a
# source. A debugging session gets full information from a build folder of
# its own, for example
#   cmake -B build-debug -DCMAKE_BUILD_TYPE=Debug
# or with -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g -DNDEBUG".
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(CMAKE_CXX_FLAGS_RELEASE_INIT "-O2 -DNDEBUG")
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO_INIT "-O2 -g1 -DNDEBUG")
endif()
