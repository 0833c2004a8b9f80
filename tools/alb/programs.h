#pragma once
#include <string>
#include <vector>

namespace vintrel::alb {

// vintrel-alb programs FILE...: a line per library file with programmed clips (its stem, then
// the counts) and a total line.
int programs(const std::vector<std::string>& files);

}  // namespace vintrel::alb
