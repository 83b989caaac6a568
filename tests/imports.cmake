# Fails unless EXE imports only from DLLs that every Windows has.
# cmake -DOBJDUMP=... -DEXE=... -P imports.cmake
execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE dump
	RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
	message(FATAL_ERROR "${OBJDUMP} -p ${EXE} failed")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" names "${dump}")
if(NOT names)
	message(FATAL_ERROR "no imports found in ${EXE}")
endif()
foreach(name IN LISTS names)
	string(REPLACE "DLL Name: " "" dll "${name}")
	string(TOLOWER "${dll}" dll)
	if(NOT dll MATCHES "^(kernel32|msvcrt|user32|advapi32)\\.dll$")
		message(FATAL_ERROR "${EXE} needs ${dll}, which a bare Windows lacks")
	endif()
	message(STATUS "imports ${dll}")
endforeach()
