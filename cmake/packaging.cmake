# Installation and packages.  On POSIX the usual tree (bin, the manual
# page, the documentation folder); on Windows one flat folder, as a ZIP
# user expects: kovrin.exe with its README and licence.

include(GNUInstallDirs)

if(WIN32)
	install(TARGETS kovrin RUNTIME DESTINATION .)
	install(FILES README.md README.ja.md DESTINATION .)
	install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
else()
	# The pages are kept in UTF-8 and installed in ASCII, which every
	# troff reads: English in man1, Japanese in ja/man1.
	set(KOVRIN_MAN_PAGES)
	foreach(lang IN ITEMS en ja)
		if(lang STREQUAL en)
			set(src man/kovrin.1.in)
			set(dir man)
		else()
			set(src man/kovrin.${lang}.1.in)
			set(dir man/${lang})
		endif()
		set(page ${PROJECT_BINARY_DIR}/${dir}/kovrin.1)
		configure_file(${src} ${page}.utf8 @ONLY)
		add_custom_command(OUTPUT ${page}
			COMMAND ${CMAKE_COMMAND} -DIN=${page}.utf8 -DOUT=${page}
				-P ${PROJECT_SOURCE_DIR}/cmake/man-ascii.cmake
			DEPENDS ${page}.utf8 ${PROJECT_SOURCE_DIR}/cmake/man-ascii.cmake
			VERBATIM)
		list(APPEND KOVRIN_MAN_PAGES ${page})
		string(REPLACE "man/" "" sub "${dir}/man1")
		install(FILES ${page}
			DESTINATION ${CMAKE_INSTALL_MANDIR}/${sub})
	endforeach()
	add_custom_target(man_pages ALL DEPENDS ${KOVRIN_MAN_PAGES})
	install(TARGETS kovrin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
	install(FILES README.md README.ja.md LICENSE
		DESTINATION ${CMAKE_INSTALL_DOCDIR})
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
