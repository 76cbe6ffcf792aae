# What `make install` puts in place and what the Debian package holds: the
# program, its manual page, and under the documentation folder the README,
# its pictures, the coverage study's report and the bundled example.
include(GNUInstallDirs)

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

# `make package`: a Debian package whose runtime dependencies (the C and C++
# runtimes; every other library is header-only) are read from the program
# itself by dpkg-shlibdeps.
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
include(CPack)
