# SPDX-License-Identifier: MIT
# Run by `cmake --install`: writes the desktop entry with the program's path
# under the prefix of this install, which may differ from the one the build
# was configured with, and installs it. Expects LUMASK_TEMPLATE, LUMASK_OUT,
# LUMASK_BINDIR, LUMASK_DATADIR and LUMASK_APP_ID.
foreach(dir BINDIR DATADIR)
  if(IS_ABSOLUTE "${LUMASK_${dir}}")
    set(${dir} "${LUMASK_${dir}}")
  else()
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${LUMASK_${dir}}")
  endif()
endforeach()

# The entry's Exec line: a path with anything but letters, digits and
# / . _ + - goes in double quotes, with a backslash before each of " ` $ and
# \ inside them; then the desktop file's own escaping doubles every
# backslash, and a field code's % is doubled.
set(exec "${BINDIR}/lumask2")
if(exec MATCHES "[^A-Za-z0-9/._+-]")
  string(REGEX REPLACE "([\"`$\\])" "\\\\\\1" exec "${exec}")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
string(REPLACE "%" "%%" LUMASK_EXEC "${exec}")

configure_file("${LUMASK_TEMPLATE}" "${LUMASK_OUT}" @ONLY)
file(INSTALL "${LUMASK_OUT}" DESTINATION "${DATADIR}/applications")
