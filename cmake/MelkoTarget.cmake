# One place that gives every melko target its warnings, hardening and sanitizer flags.
include(${CMAKE_CURRENT_LIST_DIR}/Hardening.cmake)

function(melko_target_defaults target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Wold-style-cast -Wcast-align -Woverloaded-virtual
                                           # Designated initialisers leave defaulted members out on purpose.
                                           -Wno-missing-field-initializers)
  # GCC 12 warns from inside libstdc++ where it inlines a string concatenation (-Wrestrict about
  # the copy in operator+, GCC bugs 105329 and 105651, mended in GCC 13) and, at -O3 (Release),
  # a variant's move (-Wmaybe-uninitialized about the member not held). Both are wrong; the
  # -O2 builds keep -Wmaybe-uninitialized for melko's own code.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict $<$<CONFIG:Release>:-Wno-maybe-uninitialized>)
  endif()
  target_compile_options(${target} PRIVATE ${MELKO_HARDENING_COMPILE_OPTIONS})
  target_link_options(${target} PRIVATE ${MELKO_HARDENING_LINK_OPTIONS})
  if(MELKO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(MELKO_SANITIZE STREQUAL "address")
    target_compile_options(${target} PUBLIC -fsanitize=address,undefined -fno-omit-frame-pointer
                                            -fno-sanitize-recover=undefined)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  elseif(MELKO_SANITIZE STREQUAL "thread")
    target_compile_options(${target} PUBLIC -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PUBLIC -fsanitize=thread)
  elseif(NOT MELKO_SANITIZE STREQUAL "")
    message(FATAL_ERROR "MELKO_SANITIZE must be empty, address or thread")
  endif()
  # Coverage for libFuzzer in every library; the fuzz targets link the fuzzer itself.
  if(MELKO_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# A library target for one folder of src/: melko_add_library(name SOURCES ... DEPS ...)
function(melko_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  melko_target_defaults(${name})
endfunction()
