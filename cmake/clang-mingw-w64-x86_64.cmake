# Cross build for 64-bit Windows with Clang, against the same mingw-w64
# headers and runtime and GCC's mingw-w64 libstdc++ that the GCC build uses,
# linked by lld: the GNU linker cannot take Clang's order of the runtime
# libraries (libgcc_eh, which needs winpthread, comes after every library a
# project can add).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(LOADER_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${LOADER_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${LOADER_TRIPLE})
set(CMAKE_SYSROOT /usr/${LOADER_TRIPLE})

# Debian names GCC's folder "12-posix", which Clang does not take for a GCC
# version, so it finds neither libstdc++'s headers nor GCC's libraries itself.
file(GLOB loader_gcc_dirs LIST_DIRECTORIES true /usr/lib/gcc/${LOADER_TRIPLE}/*-posix)
if(NOT loader_gcc_dirs)
  message(FATAL_ERROR "no /usr/lib/gcc/${LOADER_TRIPLE}/*-posix: install g++-mingw-w64-x86-64-posix")
endif()
list(SORT loader_gcc_dirs COMPARE NATURAL ORDER DESCENDING)
list(GET loader_gcc_dirs 0 loader_gcc_dir)
set(loader_cxx_headers ${loader_gcc_dir}/include/c++)
set(CMAKE_CXX_FLAGS_INIT
    "-stdlib++-isystem ${loader_cxx_headers} -stdlib++-isystem ${loader_cxx_headers}/${LOADER_TRIPLE} -stdlib++-isystem ${loader_cxx_headers}/backward")
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld -L${loader_gcc_dir}")
endforeach()
# What GCC's driver adds by itself, after every library of the project.
set(CMAKE_USER_MAKE_RULES_OVERRIDE ${CMAKE_CURRENT_LIST_DIR}/clang-mingw-w64-libraries.cmake)
# The launcher's checks read the PE headers as GNU objdump prints them.
set(CMAKE_OBJDUMP ${LOADER_TRIPLE}-objdump CACHE FILEPATH "")
