# SPDX-License-Identifier: MIT
# The uninstall target: removes what the last install put in place and the
# directories it made that are left empty, as LUMASK_RECORD lists them
# (install_record.cmake), each at the path it has on disk, so that an
# install into a DESTDIR is taken back there. A file already gone is said
# and passed over; a directory that holds anything else stays.
cmake_policy(VERSION 3.25)
if(DEFINED ENV{LUMASK_INSTALL_RECORD})
  set(LUMASK_RECORD "$ENV{LUMASK_INSTALL_RECORD}")
endif()
if(NOT EXISTS "${LUMASK_RECORD}")
  message(STATUS "Nothing to uninstall: no ${LUMASK_RECORD} (no install since the last uninstall)")
  return()
endif()
file(STRINGS "${LUMASK_RECORD}" lines)
set(dirs "")
foreach(line IN LISTS lines)
  if(line MATCHES "^file (.*)$")
    set(file "${CMAKE_MATCH_1}")
    if(EXISTS "${file}" OR IS_SYMLINK "${file}")
      message(STATUS "Removing: ${file}")
      file(REMOVE "${file}")
    else()
      message(STATUS "Already gone: ${file}")
    endif()
  elseif(line MATCHES "^dir (.*)$")
    list(APPEND dirs "${CMAKE_MATCH_1}")
  endif()
endforeach()
# The deepest first, so that a parent is empty once its children are gone.
list(SORT dirs ORDER DESCENDING)
foreach(dir IN LISTS dirs)
  file(GLOB left LIST_DIRECTORIES true "${dir}/*" "${dir}/.*")
  if(IS_DIRECTORY "${dir}" AND NOT IS_SYMLINK "${dir}" AND NOT left)
    message(STATUS "Removing: ${dir}/")
    file(REMOVE_RECURSE "${dir}")
  endif()
endforeach()
file(REMOVE "${LUMASK_RECORD}")
