#include "platform/process_memory.h"

#include <unistd.h>

#include <fstream>

namespace vintrel::platform {

std::uint64_t residentMemoryBytes() {
  // The second number of /proc/self/statm is the resident size in pages.
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0, resident = 0;
  if (!(statm >> size >> resident)) return 0;
  const long page = ::sysconf(_SC_PAGESIZE);
  return page > 0 ? resident * static_cast<std::uint64_t>(page) : 0;
}

}  // namespace vintrel::platform
