/*
 * Turns replay text into a list of steps and feeds them to the stage as pointer and key calls.
 * Parsing drops key names that have no code, so applying looks the names up again with no failure
 * path. Nothing sorts the steps: applying scans the whole list for the frame it is given.
 */
#include "app/input_script.h"

#include <sstream>

#include "platform/stage.h"
#include "platform/trace.h"

namespace vintrel::app {

std::vector<InputStep> parseInputScript(const std::string& text) {
  std::vector<InputStep> steps;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    // Without this, a blank line in a CRLF file would still hold a carriage return and be reported
    // as malformed.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    std::istringstream ls(line);
    InputStep s;
    std::string verb, extra;
    bool ok = static_cast<bool>(ls >> s.frame >> verb) && s.frame >= 0;
    if (ok) {
      if (verb == "press" || verb == "release" || verb == "move") {
        s.kind = verb == "press" ? InputStep::Kind::Press
                 : verb == "release" ? InputStep::Kind::Release
                                     : InputStep::Kind::Move;
        // The read of one more token has to fail, so "3 move 10 20 5" is skipped.
        ok = static_cast<bool>(ls >> s.x >> s.y) && !(ls >> extra);
      } else if (verb == "key") {
        s.kind = InputStep::Kind::Key;
        ok = static_cast<bool>(ls >> s.key) && !(ls >> extra) && platform::keyCodeForName(s.key) != 0;
      } else {
        ok = false;
      }
    }
    if (!ok) {
      platform::Trace::warning("Input line " + std::to_string(lineNo) + " skipped: " + line);
      continue;
    }
    steps.push_back(s);
  }
  return steps;
}

void applyInputSteps(const std::vector<InputStep>& steps, long frame, platform::Stage& stage) {
  for (const auto& s : steps) {
    if (s.frame != frame) continue;
    switch (s.kind) {
      case InputStep::Kind::Press: stage.pointerDown(s.x, s.y); break;
      case InputStep::Kind::Release: stage.pointerUp(s.x, s.y); break;
      case InputStep::Kind::Move: stage.pointerMove(s.x, s.y); break;
      case InputStep::Kind::Key: {
        unsigned code = platform::keyCodeForName(s.key);
        // A one-character name is its own character, so "a" gives 97; a longer name gives 32 if
        // its code is 32, otherwise 0.
        unsigned ch = s.key.size() == 1 ? static_cast<unsigned char>(s.key[0]) : (code == 32 ? 32u : 0u);
        stage.keyDown(code, ch, platform::keyNameForCode(code));
        stage.keyUp(code, ch, platform::keyNameForCode(code));
        break;
      }
    }
  }
}

}  // namespace vintrel::app
