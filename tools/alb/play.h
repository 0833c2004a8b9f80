#pragma once
// vintrel-alb play [--game DIR] [--load LIST] FILE SYMBOL [--frame F] [--ticks N]
//                  [--screenshot OUT.png] [--size WxH] [--at X,Y] [--tree]
#include <string>
#include <vector>

namespace vintrel::alb {

// The arguments after "play". Exit status 0, or 1 with one line on standard error.
int play(const std::vector<std::string>& args);

}  // namespace vintrel::alb
