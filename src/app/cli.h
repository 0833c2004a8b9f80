#pragma once

namespace vintrel::app {
// Parses the command line and runs the player; returns the process exit status.
int runCommandLine(int argc, char** argv);
}
