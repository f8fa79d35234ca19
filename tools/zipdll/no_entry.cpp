// A library named Zipdll.dll that does not offer fnZipdll: it lets the tests
// try how Setup copes with an unpacking library that lacks its entry point.
#include <windows.h>

extern "C" __declspec(dllexport) int fnUnzip() { return 0; }
