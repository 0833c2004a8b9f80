// Math parser: any bytes as an arithmetic expression, parsed and evaluated. The random source is
// fixed so that runs repeat. Nothing may crash or run away.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/trace.h"
#include "player/logic/math_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vintrel::logic::MathParser parser([] { return 0.25; });
  vintrel::platform::TraceCapture quiet;
  auto list = parser.parse(std::string_view(reinterpret_cast<const char*>(data), size));
  parser.eval(list);
  return 0;
}
