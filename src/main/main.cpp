/*
 * Hands the arguments to runCommandLine and returns its result as exit code.
 */
#include "app/cli.h"

int main(int argc, char** argv) { return vintrel::app::runCommandLine(argc, argv); }
