# Read after the platform's defaults (see clang-mingw-w64-x86_64.cmake): the
# libraries GCC's driver adds by itself, libssp for the stack protector and
# winpthread for the posix threads flavour of libstdc++. They come last, after
# the project's own libraries, so that the launcher's stack guard is the one
# linked (libssp's would ask the crypto provider on every start).
foreach(lang C CXX)
  if(NOT CMAKE_${lang}_STANDARD_LIBRARIES_INIT MATCHES "-lssp")
    string(APPEND CMAKE_${lang}_STANDARD_LIBRARIES_INIT " -lssp -lpthread")
  endif()
endforeach()
