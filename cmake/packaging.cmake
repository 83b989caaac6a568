# Installation and packages.  On POSIX the usual tree (bin, the manual
# page, the documentation folder); on Windows one flat folder, as a ZIP
# user expects: kovrin.exe with its README and licence.

include(GNUInstallDirs)

if(WIN32)
	install(TARGETS kovrin RUNTIME DESTINATION .)
	install(FILES README.md DESTINATION .)
	install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
else()
	configure_file(man/kovrin.1.in man/kovrin.1 @ONLY)
	install(TARGETS kovrin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
	install(FILES ${PROJECT_BINARY_DIR}/man/kovrin.1
		DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
	install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME kovrin)
set(CPACK_PACKAGE_VENDOR "the kovrin developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

if(WIN32)
	set(CPACK_GENERATOR ZIP)
	set(CPACK_PACKAGE_FILE_NAME kovrin-${PROJECT_VERSION}-win64)
	set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
	set(CPACK_GENERATOR "TGZ;DEB")
	set(CPACK_PACKAGE_CONTACT "the kovrin developers")
	set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
	set(CPACK_DEBIAN_PACKAGE_SECTION utils)
	# kovrin needs the C library alone (2.34 for its start-up symbol).
	set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34)")
	set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
		"${PROJECT_DESCRIPTION}\n kovrin runs one command line in the working directory and in every\n directory below it, depth first, one at a time, through /bin/sh.")
endif()

include(CPack)
