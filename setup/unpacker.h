#pragma once

// The external unpacking library "Zipdll.dll" as Setup uses it: loaded by
// name at run time, its entry point "fnZipdll" found by name, never unloaded.

#include "platform.h"

namespace setup {

class Unpacker {
public:
    enum class LoadStatus { kReady, kLibraryMissing, kEntryMissing };

    virtual ~Unpacker() = default;
    // Loads the library and finds its entry point (once; later calls report
    // the first outcome again when it was kReady).
    virtual LoadStatus Load() = 0;
    // Unpacks archive (a file name resolved against the current directory)
    // below destination (ending in a backslash). owner may be null.
    virtual void Unpack(const char* archive, const char* destination, kit::WindowHandle owner) = 0;
};

}  // namespace setup
