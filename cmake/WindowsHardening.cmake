# Hardening that costs nothing. Everything is linked statically: a DLL of ours
# beside the launcher (libstdc++, libgcc, libssp, winpthread) is exactly what an
# attacker would plant in an application folder that users and updates write to.
add_compile_definitions(WINVER=0x0601 _WIN32_WINNT=0x0601 _FORTIFY_SOURCE=2)
add_compile_options(-fstack-protector-strong)
add_link_options(-static -fstack-protector-strong -Wl,--dynamicbase -Wl,--nxcompat)
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  add_link_options(-Wl,--high-entropy-va)
else()
  add_link_options(-Wl,--large-address-aware)
endif()
