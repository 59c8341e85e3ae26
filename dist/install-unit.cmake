# Run by `cmake --install` (see CMakeLists.txt here): installs the user unit with the path of the
# melko this install puts in place.
if(IS_ABSOLUTE "${MELKO_BINDIR}")
  set(MELKO_INSTALLED_BINARY "${MELKO_BINDIR}/melko")
else()
  set(MELKO_INSTALLED_BINARY "${CMAKE_INSTALL_PREFIX}/${MELKO_BINDIR}/melko")
endif()
# systemd splits ExecStart at blanks outside quotes.
if(MELKO_INSTALLED_BINARY MATCHES " ")
  set(MELKO_INSTALLED_BINARY "\"${MELKO_INSTALLED_BINARY}\"")
endif()
# Written in a folder of this install's own, as installs to other places may run at once.
string(MD5 install_id "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(unit "${MELKO_UNIT_WORK_DIR}/${install_id}/melko-mpris.service")
configure_file("${MELKO_UNIT_IN}" "${unit}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/user" TYPE FILE FILES "${unit}")
