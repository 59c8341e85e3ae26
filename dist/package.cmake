# The Debian package of a build: `cpack -G DEB` in a release build folder writes
# melko_<version>_<arch>.deb with what `cmake --install` puts under /usr, the programs stripped.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME melko)
set(CPACK_PACKAGE_VENDOR "The melko developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Folders 0755 whatever the umask of the build; the control files 0644.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(MELKO_PACKAGE_MAINTAINER "The melko developers <melko-devel@example.org>"
    CACHE STRING "Maintainer field of the Debian package (name <address>)")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MELKO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The synopsis (no leading article, as Debian's are written), then the extended description,
# wrapped as the control file shows it; an empty line parts the paragraphs.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "terminal client for the Spotify Web API")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "melko controls playback on the user's Spotify devices from the shell: play,
pause, skip, seek, volume, like, and the playing track's links. It prints
what is playing in forms meant for scripts and status bars. Its full-screen
interface browses the library, playlists and search results, and it makes
self-refilling radio playlists from a track, a playlist or the saved tracks.

It needs a Spotify Premium account and a client ID of the user's own. Its
MPRIS bridge (melko mpris, a systemd user unit) lets media keys and desktop
widgets control it.")
# dpkg-shlibdeps finds what the programs link; libcurl and libmicrohttpd are loaded with
# dlopen on first use, so they are named here. CURLOPT_PROTOCOLS_STR came with curl 7.85.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= 7.85.0), libmicrohttpd12")
# The system's certificates for TLS, xdg-open for the browser login; a clipboard program for
# the interface's copied links.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ca-certificates, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "wl-clipboard | xclip | xsel")

include(CPack)
