# Every third-party library comes from a Debian package (see scripts/install-deps).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(CURL REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(yaml-cpp REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(SQLiteCpp REQUIRED)
find_package(CLI11 REQUIRED)
find_package(spdlog REQUIRED)
find_package(fmt REQUIRED)
set(CURSES_NEED_WIDE TRUE)
find_package(Curses REQUIRED)
# Covers: melko loads libturbojpeg and libchafa (with the glib it pulls) on first use, so only their
# headers are used at build time; the emulator links libturbojpeg to make the JPEG files it serves.
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
pkg_check_modules(CHAFA REQUIRED IMPORTED_TARGET chafa)
# Only the MPRIS helper links it; `melko mpris` hands its process over to that helper.
find_package(sdbus-c++ 1.2 REQUIRED)
if(MELKO_BUILD_EMULATOR)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  find_package(OpenSSL REQUIRED)
endif()
if(MELKO_BUILD_TESTS)
  find_package(GTest REQUIRED)
  find_package(ZLIB REQUIRED)  # compressed answers made by the tests
  include(GoogleTest)
endif()

# Start-up is the cost status bars pay every second, and most of it is the dynamic loader. By
# default the libraries melko owns come from Debian's static archives (SQLite, yaml-cpp,
# ncursesw), spdlog and fmt are used header-only, and melko links libstdc++ and libgcc
# statically (src/CMakeLists.txt), so that only libc and libm are loaded at start; libcurl and
# libmicrohttpd, both C, are loaded on first use. The MPRIS helper, whose libsdbus-c++ links
# the shared libstdc++, is a program of its own, so no process ever holds two copies.
# Packagers who prefer shared libraries turn this off.
option(MELKO_STATIC_DEPS "Link SQLite, yaml-cpp, ncursesw and libstdc++ from static archives, spdlog and fmt header-only" ON)
# libstdc++ and libgcc linked into melko itself; not under the sanitizers, whose runtimes
# bring their own hooks into the shared libstdc++.
set(MELKO_STATIC_RUNTIME OFF)
if(MELKO_STATIC_DEPS AND MELKO_SANITIZE STREQUAL "")
  set(MELKO_STATIC_RUNTIME ON)
endif()

# What melko's logging links: spdlog::spdlog, or its headers alone.
add_library(melko_logging INTERFACE)
if(MELKO_STATIC_DEPS)
  target_compile_definitions(melko_logging INTERFACE SPDLOG_FMT_EXTERNAL)
  target_link_libraries(melko_logging INTERFACE fmt::fmt-header-only Threads::Threads)

  # Points an imported library target at the static archive `archive`, for every configuration.
  function(melko_use_archive target archive)
    find_library(MELKO_ARCHIVE_${archive} NAMES ${archive} REQUIRED)
    set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${MELKO_ARCHIVE_${archive}})
    get_target_property(configs ${target} IMPORTED_CONFIGURATIONS)
    if(configs)
      foreach(config IN LISTS configs)
        set_target_properties(${target} PROPERTIES IMPORTED_LOCATION_${config} ${MELKO_ARCHIVE_${archive}})
      endforeach()
    endif()
  endfunction()
  melko_use_archive(SQLite::SQLite3 libsqlite3.a)
  set_property(TARGET SQLite::SQLite3 APPEND PROPERTY INTERFACE_LINK_LIBRARIES Threads::Threads ${CMAKE_DL_LIBS} m)
  melko_use_archive(yaml-cpp libyaml-cpp.a)
  find_library(MELKO_ARCHIVE_libncursesw.a NAMES libncursesw.a REQUIRED)
  find_library(MELKO_ARCHIVE_libtinfo.a NAMES libtinfo.a REQUIRED)
  set(CURSES_LIBRARIES ${MELKO_ARCHIVE_libncursesw.a} ${MELKO_ARCHIVE_libtinfo.a})
else()
  target_link_libraries(melko_logging INTERFACE spdlog::spdlog)
endif()
