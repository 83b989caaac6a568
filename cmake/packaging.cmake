# Installation and packages.  On POSIX the usual tree (bin, the manual
# pages, the documentation folder); on Windows one flat folder, as a ZIP
# user expects: kovrin.exe with its READMEs, its manual as plain text and
# its licence.
#
# The packages are reproducible: CPack takes every time in them from
# SOURCE_DATE_EPOCH, which scripts/release.sh sets to the last commit's.

include(GNUInstallDirs)

# Installing, and so CPack, takes what the build made and builds nothing:
# the package test runs cpack in a build folder whose programs other tests
# of the same run are using, and a build there would relink them under
# those tests.  The build comes first (cmake --build, or the workflow).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# Debian's package where Debian's are made, Linux; elsewhere, as from the
# static build, a tarball.
if(NOT WIN32 AND NOT KOVRIN_STATIC AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
	set(KOVRIN_DEB ON)
else()
	set(KOVRIN_DEB OFF)
endif()

set(KOVRIN_MAINTAINER "the kovrin developers <kovrin@example.org>")

if(WIN32)
	install(TARGETS kovrin RUNTIME DESTINATION .)
	install(FILES README.md README.ja.md DESTINATION .)
	install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)

	# Windows has no man: the manual goes with the program as the text
	# mandoc renders, its overstrikes and tabs taken out by col.  A build
	# without mandoc installs no manual; the ZIP test says so.
	find_program(KOVRIN_MANDOC NAMES mandoc)
	find_program(KOVRIN_COL NAMES col)
	if(KOVRIN_MANDOC AND KOVRIN_COL)
		set(texts)
		foreach(lang IN ITEMS en ja)
			if(lang STREQUAL en)
				set(src man/kovrin.1.in)
				set(text kovrin.txt)
			else()
				set(src man/kovrin.${lang}.1.in)
				set(text kovrin.${lang}.txt)
			endif()
			set(page ${PROJECT_BINARY_DIR}/man/kovrin.${lang}.1.utf8)
			set(text ${PROJECT_BINARY_DIR}/man/${text})
			configure_file(${src} ${page} @ONLY)
			add_custom_command(OUTPUT ${text}
				COMMAND sh -c "export LC_ALL=C.UTF-8; \"$0\" -T utf8 \"$1\" | \"$2\" -bx >\"$3\""
					${KOVRIN_MANDOC} ${page} ${KOVRIN_COL} ${text}
				DEPENDS ${page}
				VERBATIM)
			list(APPEND texts ${text})
		endforeach()
		add_custom_target(manual_text ALL DEPENDS ${texts})
		install(FILES ${texts} DESTINATION . OPTIONAL)
	endif()
else()
	find_program(KOVRIN_GZIP NAMES gzip REQUIRED)
	# Compressed as Debian's policy has it, for the .deb and the tarball
	# alike (man reads both).
	function(kovrin_gzip in out)
		add_custom_command(OUTPUT ${out}
			COMMAND ${CMAKE_COMMAND} -DGZIP=${KOVRIN_GZIP} -DIN=${in}
				-DOUT=${out} -P ${PROJECT_SOURCE_DIR}/cmake/gzip.cmake
			DEPENDS ${in} ${PROJECT_SOURCE_DIR}/cmake/gzip.cmake
			VERBATIM)
	endfunction()

	# The pages are kept in UTF-8 and installed in ASCII, which every
	# troff reads: English in man1, Japanese in ja/man1.
	set(KOVRIN_MAN_PAGES)
	set(compressed)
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
		kovrin_gzip(${page} ${page}.gz)
		list(APPEND KOVRIN_MAN_PAGES ${page})
		list(APPEND compressed ${page}.gz)
		string(REPLACE "man/" "" sub "${dir}/man1")
		install(FILES ${page}.gz
			DESTINATION ${CMAKE_INSTALL_MANDIR}/${sub})
	endforeach()

	# Debian's changelog and machine-readable copyright file; the licence
	# text is LICENSE's own, indented as the format wants.
	set(debian ${PROJECT_BINARY_DIR}/debian)
	file(READ LICENSE licence)
	string(REGEX REPLACE "^.*\n\n(Permission)" "\\1" licence "${licence}")
	string(STRIP "${licence}" licence)
	string(REPLACE "\n\n" "\n.\n" licence "${licence}")
	string(REPLACE "\n" "\n " KOVRIN_LICENSE_TEXT " ${licence}")
	configure_file(cmake/debian/copyright.in ${debian}/copyright @ONLY)
	configure_file(cmake/debian/changelog.in ${debian}/changelog @ONLY)
	kovrin_gzip(${debian}/changelog ${debian}/changelog.gz)
	list(APPEND compressed ${debian}/changelog.gz)

	add_custom_target(man_pages ALL DEPENDS ${KOVRIN_MAN_PAGES} ${compressed})
	install(TARGETS kovrin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
	install(FILES README.md README.ja.md ${debian}/copyright
		${debian}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
	# The .deb's licence is its copyright file; the tarball has both.
	if(NOT KOVRIN_DEB)
		install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
	endif()
endif()

set(CPACK_PACKAGE_NAME kovrin)
set(CPACK_PACKAGE_VENDOR "${KOVRIN_HOLDER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

if(WIN32)
	if(CMAKE_SIZEOF_VOID_P EQUAL 8)
		set(bits 64)
	else()
		set(bits 32)
	endif()
	set(CPACK_GENERATOR ZIP)
	set(CPACK_PACKAGE_FILE_NAME kovrin-${PROJECT_VERSION}-win${bits})
	set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
elseif(NOT KOVRIN_DEB)
	# The tarball: from the static build, for any Linux of this processor.
	string(TOLOWER "${CMAKE_SYSTEM_NAME}" system)
	set(CPACK_GENERATOR TGZ)
	set(CPACK_PACKAGE_FILE_NAME
		kovrin-${PROJECT_VERSION}-${system}-${CMAKE_SYSTEM_PROCESSOR})
else()
	set(CPACK_GENERATOR DEB)
	set(CPACK_PACKAGE_CONTACT "${KOVRIN_MAINTAINER}")
	set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KOVRIN_MAINTAINER}")
	set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
	set(CPACK_DEBIAN_PACKAGE_SECTION utils)
	set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
	# kovrin needs the C library alone (2.34 for its start-up symbol).
	set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34)")
	# The synopsis is the summary; this is the long description.
	set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
		"kovrin runs one command line in the working directory and then in every\ndirectory below it, depth first, one directory at a time, through\n/bin/sh. It stops at the first directory it cannot enter. Its messages\nare Japanese, in UTF-8 under a UTF-8 locale.")
endif()

include(CPack)
