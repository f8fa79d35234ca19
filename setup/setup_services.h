#pragma once

// The platform services Setup works with, handed to the frame and the
// installation engine together.

#include "platform.h"
#include "unpacker.h"

namespace setup {

struct SetupServices {
    kit::Registry& registry;
    kit::FileSystem& files;
    kit::SystemFolders& folders;
    kit::ShellLinks& links;
    kit::ShellExecutor& executor;
    kit::ShellNotifier& notifier;
    kit::Threads& threads;
    Unpacker& unpacker;
};

}  // namespace setup
