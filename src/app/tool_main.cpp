/*
 * Calls a tool's body between two handlers, so that thrown values not derived from std::exception
 * also become status 1.
 */
#include "app/tool_main.h"

#include <cstdio>
#include <exception>

namespace vintrel::app {

int runTool(const char* tool, const std::function<int()>& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", tool, e.what());
  } catch (...) {
    std::fprintf(stderr, "%s: an unexpected failure\n", tool);
  }
  return 1;
}

}  // namespace vintrel::app
