#pragma once

#include <windows.h>

#include "unpacker.h"

namespace setup {

// "Zipdll.dll" through LoadLibraryA and its entry point
//   int fnZipdll(const char* archive, const char* destination, HWND owner);
// The result of the entry point carries no meaning and is not used.
class Win32Unpacker final : public Unpacker {
public:
    static constexpr char kLibraryName[] = "Zipdll.dll";
    static constexpr char kEntryName[] = "fnZipdll";

    LoadStatus Load() override;
    void Unpack(const char* archive, const char* destination, kit::WindowHandle owner) override;

private:
    using Entry = int(__cdecl*)(const char*, const char*, HWND);
    HMODULE module_ = nullptr;
    Entry entry_ = nullptr;
};

}  // namespace setup
