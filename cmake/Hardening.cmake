# The hardening Debian's own builds use (dpkg-buildflags with hardening=+all): _FORTIFY_SOURCE=2,
# a stack protector on functions with arrays or addresses taken, PIE, and the relocations made
# read-only after start (-z relro) once all of them are bound (-z now); and what Debian adds
# from version 13 on where the compiler has it: stack clash protection and, on x86, control-flow
# protection. melko_target_defaults applies MELKO_HARDENING_COMPILE_OPTIONS and
# MELKO_HARDENING_LINK_OPTIONS to every target.
#
# What the packager's flags or the compiler already choose is kept: a _FORTIFY_SOURCE=3 given
# in CPPFLAGS (or built into the compiler, as on Ubuntu) is not lowered to 2, nor redefined,
# which would warn; a -fstack-protector* or -fno-stack-protector given is left as it is.
option(MELKO_HARDENING "Build with _FORTIFY_SOURCE=2, stack protector, stack clash and control-flow protection, PIE, -z relro -z now" ON)
set(MELKO_HARDENING_COMPILE_OPTIONS "")
set(MELKO_HARDENING_LINK_OPTIONS "")
# The sanitizers and libFuzzer bring their own checks; fortified calls would hide overflows
# from them.
if(MELKO_HARDENING AND MELKO_SANITIZE STREQUAL "" AND NOT MELKO_FUZZ)
  include(CheckCXXSourceCompiles)
  include(CheckCXXCompilerFlag)
  include(CheckLinkerFlag)
  include(CheckPIESupported)

  # _FORTIFY_SOURCE works only when optimising (glibc warns otherwise), so it is added for the
  # optimised configurations alone.
  set(CMAKE_REQUIRED_FLAGS "-O2")
  check_cxx_source_compiles("#ifdef _FORTIFY_SOURCE\n#error set\n#endif\nint main() { return 0; }"
                            MELKO_FORTIFY_LEFT_TO_US)
  unset(CMAKE_REQUIRED_FLAGS)
  if(MELKO_FORTIFY_LEFT_TO_US)
    list(APPEND MELKO_HARDENING_COMPILE_OPTIONS "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>")
  endif()

  # Adds `flag` when the compiler has it (the check's result in `have`) and the packager's flags
  # choose nothing matching `given` themselves.
  function(melko_harden_with flag given have)
    if("${CMAKE_CXX_FLAGS} ${CMAKE_C_FLAGS}" MATCHES "${given}")
      return()
    endif()
    check_cxx_compiler_flag(${flag} ${have})
    if(${have})
      list(APPEND MELKO_HARDENING_COMPILE_OPTIONS ${flag})
      set(MELKO_HARDENING_COMPILE_OPTIONS "${MELKO_HARDENING_COMPILE_OPTIONS}" PARENT_SCOPE)
    endif()
  endfunction()
  melko_harden_with(-fstack-protector-strong "stack-protector" MELKO_HAVE_STACK_PROTECTOR_STRONG)
  melko_harden_with(-fstack-clash-protection "stack-clash-protection" MELKO_HAVE_STACK_CLASH_PROTECTION)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
    melko_harden_with(-fcf-protection "cf-protection" MELKO_HAVE_CF_PROTECTION)
  endif()

  # Position-independent executables. Debian's GCC makes them by default; elsewhere every
  # object is compiled for one, the static libraries included, as they end up in the programs.
  check_cxx_source_compiles("#ifndef __PIE__\n#error no\n#endif\nint main() { return 0; }" MELKO_PIE_BY_DEFAULT)
  if(NOT MELKO_PIE_BY_DEFAULT)
    check_pie_supported(LANGUAGES CXX)
    if(CMAKE_CXX_LINK_PIE_SUPPORTED)
      list(APPEND MELKO_HARDENING_COMPILE_OPTIONS -fPIE)
      list(APPEND MELKO_HARDENING_LINK_OPTIONS -pie)
    endif()
  endif()

  # Full RELRO. The libraries melko opens with dlopen later (libcurl, libmicrohttpd) are bound
  # as dlopen's flags say; -z now binds only what the program links.
  check_linker_flag(CXX "LINKER:-z,relro,-z,now" MELKO_HAVE_BIND_NOW)
  if(MELKO_HAVE_BIND_NOW)
    list(APPEND MELKO_HARDENING_LINK_OPTIONS "LINKER:-z,relro,-z,now")
  endif()
endif()
