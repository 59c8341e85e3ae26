# One place that gives every melko target its warnings and sanitizer flags.
function(melko_target_defaults target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Wold-style-cast -Wcast-align -Woverloaded-virtual
                                           # Designated initialisers leave defaulted members out on purpose.
                                           -Wno-missing-field-initializers)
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
