# The Debian package: everything `cmake --install` lays out, under /usr. Built by
# scripts/package (a Release build with Debian's hardening flags, then cpack -G DEB), which
# also runs lintian on it. The run-time dependencies are read from the programs themselves
# (dpkg-shlibdeps): libsodium, libvterm, GTK 3 for qrlwin, the C++ run time.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quirls)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quirls for Linux")
set(CPACK_PACKAGE_CONTACT "Quirls for Linux maintainers <maintainers@users.noreply.c-seed-adde5e4f.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "personal information manager for the terminal")
# The long description; cpack puts the summary above it as the synopsis and indents it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Quirls keeps free-form notes (quirls) in one data file and finds them again
by their words (AND, OR), by their dates or by their due reminders. Around
them: a ToDo list, an appointment calendar with alarms, a calculator with a
paper tape, a modem dialer, printing, a program launcher and shell, setup
dialogs and a help viewer, all in an 80 x 25 text screen with keyboard and
mouse.
.
The package also holds the background alarm qalarm (with a systemd user
service), the reminder monitors qrldv (for tmux) and qrlwin (a GTK 3
window), and the recovery tool qrlfix for a damaged data file.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# tmux for qrldv, notify-send for qalarm --notify, lp for printing.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "tmux, libnotify-bin, cups-bsd | lpr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The qalarm service names the installed program: the install runs with the real prefix
# and a staging DESTDIR.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
include(CPack)
