# SPDX-License-Identifier: MIT
# Run by `cmake --install` twice, first and last (LUMASK_STEP begin, end),
# to keep what the uninstall target needs to take the install back: every
# file put in place and every directory made, each as the path it has on
# disk, DESTDIR included (the install manifest leaves DESTDIR out).
#
# begin: refuses, before anything is copied, where a file the install
#   copies from the build (LUMASK_BUILT) is missing; then notes which
#   directories exist in the trees the install writes to
#   (LUMASK_TREES, relative to the prefix or absolute) and on the way to
#   them.
# end: writes LUMASK_RECORD: a "place DESTDIR+PREFIX" line, then "file PATH"
#   and "dir PATH" lines. A directory counts as made only where begin looked
#   and saw none; those an earlier install into the same place made stay
#   listed while they are there.
cmake_policy(VERSION 3.25)
set(destdir "$ENV{DESTDIR}")

# The directories from `dir` up to the root, `dir` first.
function(lumask_dirs_up dir out)
  set(dirs "")
  while(NOT dir STREQUAL "")
    list(APPEND dirs "${dir}")
    cmake_path(GET dir PARENT_PATH parent)
    if(parent STREQUAL dir)
      break()
    endif()
    set(dir "${parent}")
  endwhile()
  set(${out} "${dirs}" PARENT_SCOPE)
endfunction()

if(LUMASK_STEP STREQUAL "begin")
  set(missing "")
  foreach(file IN LISTS LUMASK_BUILT)
    if(NOT EXISTS "${file}")
      list(APPEND missing "${file}")
    endif()
  endforeach()
  if(missing)
    list(JOIN missing ", " missing)
    message(FATAL_ERROR "Nothing installed: not built yet: ${missing}. "
                        "Build first: cmake --build \"${LUMASK_BUILD_DIR}\"")
  endif()
  set(LUMASK_TREES_SEEN "")  # the trees, their whole content looked at
  set(LUMASK_WAY_SEEN "")    # the directories on the way to them
  set(LUMASK_DIRS_BEFORE "")
  foreach(tree IN LISTS LUMASK_TREES)
    if(NOT IS_ABSOLUTE "${tree}")
      set(tree "${CMAKE_INSTALL_PREFIX}/${tree}")
    endif()
    cmake_path(NORMAL_PATH tree)
    string(REGEX REPLACE "(.)/$" "\\1" tree "${destdir}${tree}")
    list(APPEND LUMASK_TREES_SEEN "${tree}")
    lumask_dirs_up("${tree}" way)
    list(APPEND LUMASK_WAY_SEEN ${way})
    foreach(dir IN LISTS way)
      if(IS_DIRECTORY "${dir}")
        list(APPEND LUMASK_DIRS_BEFORE "${dir}")
      endif()
    endforeach()
    if(IS_DIRECTORY "${tree}")
      file(GLOB_RECURSE below LIST_DIRECTORIES true "${tree}/*")
      foreach(path IN LISTS below)
        if(IS_DIRECTORY "${path}")
          list(APPEND LUMASK_DIRS_BEFORE "${path}")
        endif()
      endforeach()
    endif()
  endforeach()
  return()
endif()

set(files "")
set(made "")
foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  list(APPEND files "${destdir}${file}")
  cmake_path(GET file PARENT_PATH dir)
  lumask_dirs_up("${destdir}${dir}" dirs)
  foreach(dir IN LISTS dirs)
    if(dir IN_LIST LUMASK_DIRS_BEFORE)
      continue()
    endif()
    set(seen FALSE)
    if(dir IN_LIST LUMASK_WAY_SEEN)
      set(seen TRUE)
    endif()
    foreach(tree IN LISTS LUMASK_TREES_SEEN)
      string(FIND "${dir}/" "${tree}/" at)
      if(at EQUAL 0)
        set(seen TRUE)
      endif()
    endforeach()
    if(seen)
      list(APPEND made "${dir}")
    endif()
  endforeach()
endforeach()

set(place "${destdir}${CMAKE_INSTALL_PREFIX}")
if(EXISTS "${LUMASK_RECORD}")
  file(STRINGS "${LUMASK_RECORD}" old)
  list(GET old 0 first)
  if(first STREQUAL "place ${place}")
    foreach(line IN LISTS old)
      # The match is read only after it is made: not in the same if().
      if(line MATCHES "^dir (.*)$")
        if(IS_DIRECTORY "${CMAKE_MATCH_1}")
          list(APPEND made "${CMAKE_MATCH_1}")
        endif()
      endif()
    endforeach()
  endif()
endif()
list(REMOVE_DUPLICATES files)
list(REMOVE_DUPLICATES made)

set(text "place ${place}\n")
foreach(file IN LISTS files)
  string(APPEND text "file ${file}\n")
endforeach()
foreach(dir IN LISTS made)
  string(APPEND text "dir ${dir}\n")
endforeach()
file(WRITE "${LUMASK_RECORD}" "${text}")
