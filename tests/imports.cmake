# Fails unless EXE imports only from DLLs that every Windows has, and
# unless its PE header names, as its subsystem and its OS version, the
# oldest Windows that has every call it imports: an older one then
# refuses to start it, rather than start it and fail on a missing entry
# point.
# cmake -DOBJDUMP=... -DEXE=... -P imports.cmake
# objdump's own words, in English whatever the locale.
set(ENV{LC_ALL} C)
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

# Calls that came after Windows XP, with the version that brought them:
# those a C or C++ program and its runtime may come to import.  Any other
# is taken to be in the first Windows of the processor, below.
set(newer_calls
	GetFileInformationByHandleEx=6.0 SetFileInformationByHandle=6.0
	GetFinalPathNameByHandleA=6.0 GetFinalPathNameByHandleW=6.0
	CreateSymbolicLinkA=6.0 CreateSymbolicLinkW=6.0 GetTickCount64=6.0
	InitOnceExecuteOnce=6.0 InitOnceBeginInitialize=6.0
	InitOnceComplete=6.0 InitializeConditionVariable=6.0
	SleepConditionVariableCS=6.0 SleepConditionVariableSRW=6.0
	WakeConditionVariable=6.0 WakeAllConditionVariable=6.0
	InitializeSRWLock=6.0 AcquireSRWLockExclusive=6.0
	AcquireSRWLockShared=6.0 ReleaseSRWLockExclusive=6.0
	ReleaseSRWLockShared=6.0 InitializeCriticalSectionEx=6.0
	CancelIoEx=6.0 CreateEventExW=6.0 GetErrorMode=6.0
	QueryFullProcessImageNameW=6.0 GetLocaleInfoEx=6.0
	LCIDToLocaleName=6.0 LocaleNameToLCID=6.0 CompareStringEx=6.0
	GetUserDefaultLocaleName=6.0
	TryAcquireSRWLockExclusive=6.1 TryAcquireSRWLockShared=6.1
	GetActiveProcessorCount=6.1
	GetSystemTimePreciseAsFileTime=6.2 CreateFile2=6.2
	GetCurrentThreadStackLimits=6.2 SetThreadInformation=6.2
	SetThreadDescription=10.0 GetThreadDescription=10.0)

# The first Windows of each processor: XP for x86, XP x64 (Server 2003's
# kernel) for x86-64.
if(dump MATCHES "file format pei-x86-64")
	set(need 5.2)
	set(need_why "the first Windows for x86-64")
elseif(dump MATCHES "file format pei-i386")
	set(need 5.1)
	set(need_why "Windows XP")
else()
	message(FATAL_ERROR "${EXE} is no PE file of a known processor")
endif()

# objdump lists each import as "<address> <hint> <name>" below its DLL.
string(REGEX MATCHALL "\n\t[0-9a-f]+\t +[0-9]+  [A-Za-z_0-9@]+" imports "${dump}")
if(NOT imports)
	message(FATAL_ERROR "no imported calls found in ${EXE}")
endif()
foreach(line IN LISTS imports)
	string(REGEX REPLACE ".* " "" call "${line}")
	foreach(entry IN LISTS newer_calls)
		string(REPLACE "=" ";" pair "${entry}")
		list(GET pair 0 name)
		list(GET pair 1 version)
		if(call STREQUAL name AND version VERSION_GREATER need)
			set(need ${version})
			set(need_why ${call})
		endif()
	endforeach()
endforeach()
message(STATUS "${EXE} needs Windows ${need} (${need_why})")

# objdump calls the OS version "OSystem".
foreach(field Subsystem OSystem)
	if(NOT dump MATCHES "Major${field}Version\t+([0-9]+)\n")
		message(FATAL_ERROR "no Major${field}Version in the header")
	endif()
	set(major ${CMAKE_MATCH_1})
	if(NOT dump MATCHES "Minor${field}Version\t+([0-9]+)\n")
		message(FATAL_ERROR "no Minor${field}Version in the header")
	endif()
	set(says ${major}.${CMAKE_MATCH_1})
	if(NOT says VERSION_EQUAL need)
		message(FATAL_ERROR "${EXE}: the header's ${field} version is "
			"${says}, but its imports need Windows ${need} (${need_why}): "
			"no older Windows may start it, nor a newer one be asked for")
	endif()
	message(STATUS "${field} version ${says}")
endforeach()
