# What `make install` puts in place and what the Debian package holds: the
# program, its manual page, and under the documentation folder the README,
# its pictures, the coverage study's report, the bundled example and the
# copyright file.
include(GNUInstallDirs)

# Folders are 0755 whatever the umask of whoever builds or installs (under
# umask 000 they would be writable by all, under 077 closed to all but the
# owner). A folder made on the way to the files is made no wider than that,
# and once the files are in place set to exactly that; folders that were
# there before (a shared /usr/local/bin) are left as they were.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(coxpct_install_folders ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR}/man1
    ${CMAKE_INSTALL_DOCDIR}/docs ${CMAKE_INSTALL_DOCDIR}/examples/veteran)
install(CODE "set(coxpct_install_folders \"${coxpct_install_folders}\")")
install(CODE [[
  set(coxpct_made_folders "")
  foreach(folder IN LISTS coxpct_install_folders)
    set(path "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${folder}")
    while(NOT EXISTS "${path}")
      list(APPEND coxpct_made_folders "${path}")
      get_filename_component(path "${path}" DIRECTORY)
    endwhile()
  endforeach()
]])

install(TARGETS coxpct RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# man finds a page compressed or not; Debian installs them compressed, and
# -n keeps the file's name and time out of the archive so that two builds
# give the same bytes.
find_program(COXPCT_GZIP gzip REQUIRED)
set(coxpct_man_page ${PROJECT_SOURCE_DIR}/docs/coxpct.1)
set(coxpct_man_page_gz ${PROJECT_BINARY_DIR}/coxpct.1.gz)
add_custom_command(OUTPUT ${coxpct_man_page_gz}
                   COMMAND ${COXPCT_GZIP} -9 -n -c ${coxpct_man_page} > ${coxpct_man_page_gz}
                   DEPENDS ${coxpct_man_page}
                   COMMENT "Compressing the manual page coxpct(1)")
add_custom_target(coxpct_man_page ALL DEPENDS ${coxpct_man_page_gz})
install(FILES ${coxpct_man_page_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The README's links and pictures lead to files of docs/ beside it.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/VALIDATION.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
        FILES_MATCHING PATTERN "*.png")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# The copyright file of Debian's policy, in its machine-readable form.
install(FILES ${PROJECT_SOURCE_DIR}/COPYRIGHT DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

install(CODE [[
  if(coxpct_made_folders)
    list(REMOVE_DUPLICATES coxpct_made_folders)
    execute_process(COMMAND chmod 0755 ${coxpct_made_folders} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "cannot set the installed folders to 0755")
    endif()
  endif()
]])

# `make uninstall`: every file this installation would put in place, found
# by staging it afresh, is removed, and so is the documentation folder.
add_custom_target(uninstall
                  COMMAND ${CMAKE_COMMAND} -DCOXPCT_BUILD_DIR=${PROJECT_BINARY_DIR}
                          -DCOXPCT_PREFIX=${CMAKE_INSTALL_PREFIX}
                          -DCOXPCT_DOCDIR=${CMAKE_INSTALL_DOCDIR}
                          -P ${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake
                  VERBATIM)

# `make package`: a Debian package whose runtime dependencies (the C and C++
# runtimes and libcsv3; every other library is header-only) are read from
# the program itself by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME coxpct)
set(CPACK_PACKAGE_VENDOR "coxpct developers")
set(CPACK_PACKAGE_CONTACT "coxpct developers <coxpct@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "percentile survival times of two groups under Cox models")
set(CPACK_PACKAGE_DESCRIPTION
    "coxpct fits a Cox proportional-hazards model to each of two groups of\n\
subjects, estimates each group's covariate-adjusted survival curve, finds\n\
the time at which each curve falls to 1 - p and gives 95% and 90%\n\
confidence intervals for the difference of the two percentile times.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package-folders.cmake)
include(CPack)
