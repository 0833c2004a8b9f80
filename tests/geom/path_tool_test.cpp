// The path tool, run as a program on the fixture room.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/wait.h>
#include <string>

namespace {

// Standard output and exit code of one run; status is -1 when no pipe could be opened or the
// program didn't exit normally.
struct ToolRun {
  std::string out;
  int status;
};

ToolRun runTool(const std::string& args) {
  const std::string tool = std::string(VINTREL_BINARY_DIR) + "/vintrel-path";
  // The paths are quoted but args isn't, so the shell splits it into separate arguments. Error
  // output is dropped, so a case with empty out may still have printed a message there.
  const std::string command = "'" + tool + "' '" + std::string(VINTREL_FIXTURES) + "/geom/walk_room.xml' " + args + " 2>/dev/null";
  ToolRun run{"", -1};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) run.out += buffer;
  // Called after the output is read to its end. It returns a wait status, from which the exit code
  // must be extracted: exit code 2 arrives as 512 on Linux.
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace

TEST(PathToolTest, PrintsThePathOrTheTraceLine) {
  if (!std::filesystem::exists(std::string(VINTREL_BINARY_DIR) + "/vintrel-path"))
    GTEST_SKIP() << "vintrel-path is not built";
  // Without a grid id the room's list "main,mainCopy" is joined, which walks like "main".
  const struct {
    const char* args;
    const char* out;
    int status;
  } cases[] = {
      {"350 630 560 640", "[Path] length:215, bestCase:215, nodes:[start,b,c,goal]\n", 0},
      {"main 450 720 320 620 --confine", "[Path] length:166, bestCase:166, nodes:[d,b,a]\n", 0},
      {"oneWay 100 0 0 0", "[Path] length:-1, bestCase:-1, nodes:[]\n", 0},
      {"brokenJoin 0 0 50 0", "Error finding path.\n", 1},
      {"nothere 0 0 50 0", "", 2},
      {"1 2 3", "", 2},
  };
  for (const auto& c : cases) {
    const ToolRun run = runTool(c.args);
    EXPECT_EQ(run.out, c.out) << c.args;
    EXPECT_EQ(run.status, c.status) << c.args;
  }
}
