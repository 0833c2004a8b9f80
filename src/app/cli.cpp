#include "app/cli.h"

#include <cstdio>

namespace vintrel::app {
int runCommandLine(int argc, char** argv) {
  std::printf("vintrel %s\n", VINTREL_VERSION);
  return 0;
}
}  // namespace vintrel::app
