#pragma once
// The running process's memory as the system counts it.
#include <cstdint>

namespace vintrel::platform {

// The resident set size in bytes; 0 where the system does not tell.
std::uint64_t residentMemoryBytes();

}  // namespace vintrel::platform
