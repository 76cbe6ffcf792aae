# Run by CPack once the package's files are staged and before they are
# packed (CPACK_PRE_BUILD_SCRIPTS): every folder of the package is 0755.
# CPack makes the folders of the install prefix itself, under the umask of
# whoever builds, before the installation (which sets its own) runs.
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
set(folders "")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
    list(APPEND folders "${entry}")
  endif()
endforeach()
if(folders)
  execute_process(COMMAND chmod 0755 ${folders} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot set the package's folders to 0755")
  endif()
endif()
