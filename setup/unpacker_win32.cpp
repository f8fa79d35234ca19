/*
 * Loads the unpacking library at most once and looks up its entry point until it is found. Unpack
 * calls that entry point and does nothing while it has not been found.
 */
#include "unpacker_win32.h"

namespace setup {

Unpacker::LoadStatus Win32Unpacker::Load() {
    // Loaded once and kept until the process ends.
    if (module_ == nullptr) module_ = LoadLibraryA(kLibraryName);
    if (module_ == nullptr) return LoadStatus::kLibraryMissing;
    if (entry_ == nullptr)
        entry_ =
            reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module_, kEntryName)));
    return entry_ != nullptr ? LoadStatus::kReady : LoadStatus::kEntryMissing;
}

void Win32Unpacker::Unpack(const char* archive, const char* destination, kit::WindowHandle owner) {
    if (entry_ != nullptr) entry_(archive, destination, static_cast<HWND>(owner));
}

}  // namespace setup
