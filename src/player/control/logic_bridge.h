#pragma once
// The logic language as the commands use it.
#include <string>
#include <string_view>

#include "player/logic/logic_parser.h"

namespace vintrel::control {

inline std::string logicParse(std::string_view expression) { return logic::LogicParser::parse(expression); }
inline bool logicEval(std::string_view expression) { return logic::LogicParser::eval(expression); }

}  // namespace vintrel::control
