#pragma once
// Replayed input: one event per line, "FRAME press|release|move X Y" or "FRAME key NAME", in stage
// coordinates. Blank lines and lines starting with "#" are ignored; malformed lines are skipped with
// a trace line naming their line number.
#include <string>
#include <vector>

namespace vintrel::platform {
class Stage;
}

namespace vintrel::app {

struct InputStep {
  long frame = 0;
  enum class Kind { Press, Release, Move, Key } kind = Kind::Move;
  double x = 0, y = 0;
  std::string key;
};

std::vector<InputStep> parseInputScript(const std::string& text);
// Sends the steps of one frame to the stage (in file order).
void applyInputSteps(const std::vector<InputStep>& steps, long frame, platform::Stage& stage);

}  // namespace vintrel::app
