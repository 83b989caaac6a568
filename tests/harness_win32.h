// Test support that only Windows has.
#ifndef KOVRIN_TESTS_HARNESS_WIN32_H
#define KOVRIN_TESTS_HARNESS_WIN32_H

#include <windows.h>

#include <string>

// Text in codepage to UTF-16 and back; best fit and "?" where the code
// page lacks a character, as the system's narrow calls do.
std::wstring widen(const std::string &s, UINT codepage);
std::string narrow(const std::wstring &w, UINT codepage);

#endif
