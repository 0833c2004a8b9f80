#pragma once
// The entry of the author's tools: whatever goes wrong inside a tool ends it with one line on
// standard error and exit status 1, never with an uncaught exception.
#include <functional>

namespace vintrel::app {

// Runs `body` and returns its exit status; an exception gives "TOOL: what went wrong" and 1.
int runTool(const char* tool, const std::function<int()>& body);

}  // namespace vintrel::app
