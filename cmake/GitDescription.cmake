# Run at build time (cmake -DSOURCE_DIR=... -DOUTPUT=... -P GitDescription.cmake): writes a
# header with the git description of the source checkout, or an empty one outside a checkout
# (a release tarball, also one unpacked inside some other repository). The file is rewritten
# only when the description changed, so an unchanged tree rebuilds nothing.
set(description "")
find_program(GIT_EXECUTABLE git)
if(GIT_EXECUTABLE)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --show-toplevel
                  OUTPUT_VARIABLE top RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT failed)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${SOURCE_DIR}" source)
    if(top STREQUAL source)
      execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} describe --tags --always --dirty
                      OUTPUT_VARIABLE description RESULT_VARIABLE failed
                      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(failed)
        set(description "")
      endif()
    endif()
  endif()
endif()
set(content "// Made at build time by cmake/GitDescription.cmake.\n#pragma once\n#define MELKO_GIT_DESCRIPTION \"${description}\"\n")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUTPUT}" "${content}")
endif()
