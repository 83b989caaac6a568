# Static analysis of kovrin's own sources, as tests labelled "lint":
# clang-tidy (checks in .clang-tidy) and cppcheck, on the platform file of
# this build.  A finding that is wrong for this code is silenced at its
# line, with the reason.

find_program(KOVRIN_CLANG_TIDY NAMES clang-tidy clang-tidy-14)
find_program(KOVRIN_CPPCHECK NAMES cppcheck)

set(lint_sources)
foreach(src IN LISTS KOVRIN_SOURCES)
	list(APPEND lint_sources ${PROJECT_SOURCE_DIR}/${src})
endforeach()

if(KOVRIN_CLANG_TIDY)
	set(tidy_args -p ${PROJECT_BINARY_DIR} --quiet)
	if(CMAKE_CROSSCOMPILING)
		# clang reads the mingw-w64 headers as the cross compiler does,
		# but brings its own compiler headers in place of gcc's.
		list(APPEND tidy_args
			--extra-arg=--target=${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
		foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
			if(NOT dir MATCHES "/gcc/[^/]+/[^/]+/include(-fixed)?$")
				list(APPEND tidy_args --extra-arg=-isystem${dir})
			endif()
		endforeach()
	endif()
	add_test(NAME lint.clang_tidy
		COMMAND ${KOVRIN_CLANG_TIDY} ${tidy_args} ${lint_sources})
	set_tests_properties(lint.clang_tidy PROPERTIES LABELS lint
		FAIL_REGULAR_EXPRESSION "(warning|error):")
endif()

if(KOVRIN_CPPCHECK)
	set(cppcheck_args
		--enable=warning,style,performance,portability
		--std=c++17 --inline-suppr --error-exitcode=1 --quiet
		--suppress=missingIncludeSystem
		-I${PROJECT_SOURCE_DIR}/src -I${KOVRIN_PLATFORM_INCLUDE}
		-I${PROJECT_BINARY_DIR}/generated)
	if(WIN32)
		if(CMAKE_SIZEOF_VOID_P EQUAL 8)
			list(APPEND cppcheck_args --platform=win64 -D_WIN32)
		else()
			list(APPEND cppcheck_args --platform=win32A -D_WIN32)
		endif()
	else()
		list(APPEND cppcheck_args --platform=unix64)
	endif()
	add_test(NAME lint.cppcheck
		COMMAND ${KOVRIN_CPPCHECK} ${cppcheck_args} ${lint_sources})
	set_tests_properties(lint.cppcheck PROPERTIES LABELS lint)
endif()
