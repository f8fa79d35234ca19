// Key, digest, signature and encryption commands.
#include "cli.h"

namespace cli {

std::span<const Command> crypto_commands() { return {}; }

}  // namespace cli
