// Runs a piece of code on a stack of its own and hands back, afterwards, the
// bytes of that stack and of every heap block freed while it ran: what a
// later allocation or a memory dump could read.
#pragma once

#include <functional>
#include <string>

namespace keywipe {

// The dead stack and the freed blocks, one after the other.
std::string LeftBehind(const std::function<void()>& body);

}  // namespace keywipe
