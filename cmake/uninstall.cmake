# Removes what `cmake --install` of a build puts in place, under its install
# prefix and $ENV{DESTDIR}: `cmake --build BUILD --target uninstall`, which
# `make uninstall` runs. The installation is staged afresh in a scratch
# folder of the build to learn its files, so nothing of an earlier install
# needs to be kept; each of those files is removed, then every folder of
# the documentation folder, which is the program's alone, once it is empty.
# Shared folders (bin, the manual's) stay.
#   cmake -DCOXPCT_BUILD_DIR=BUILD -DCOXPCT_PREFIX=PREFIX -DCOXPCT_DOCDIR=share/doc/coxpct
#         -P cmake/uninstall.cmake
foreach(setting COXPCT_BUILD_DIR COXPCT_PREFIX COXPCT_DOCDIR)
  if(NOT ${setting})
    message(FATAL_ERROR "uninstall.cmake needs -D${setting}=...")
  endif()
endforeach()

set(staging "${COXPCT_BUILD_DIR}/uninstall-staging")
file(REMOVE_RECURSE "${staging}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${staging}
                        ${CMAKE_COMMAND} --install ${COXPCT_BUILD_DIR} --prefix ${COXPCT_PREFIX}
                OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot stage the installation of ${COXPCT_BUILD_DIR} to learn its files")
endif()

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${staging}" "${staging}/*")
foreach(file IN LISTS installed)
  set(path "$ENV{DESTDIR}/${file}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(STATUS "Removing: ${path}")
    file(REMOVE "${path}")
  endif()
endforeach()

# Deepest first, so that a folder is empty when its turn comes; rmdir leaves
# a folder that still holds something of the user's.
string(REGEX REPLACE "^/+" "" docdir "${COXPCT_PREFIX}/${COXPCT_DOCDIR}")
file(GLOB_RECURSE below LIST_DIRECTORIES true RELATIVE "${staging}" "${staging}/${docdir}/*")
set(folders "${docdir}")
foreach(entry IN LISTS below)
  if(IS_DIRECTORY "${staging}/${entry}")
    list(APPEND folders "${entry}")
  endif()
endforeach()
list(SORT folders)
list(REVERSE folders)
foreach(folder IN LISTS folders)
  set(path "$ENV{DESTDIR}/${folder}")
  if(IS_DIRECTORY "${path}")
    execute_process(COMMAND rmdir "${path}" ERROR_QUIET RESULT_VARIABLE gone)
    if(gone EQUAL 0)
      message(STATUS "Removing: ${path}/")
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE "${staging}")
