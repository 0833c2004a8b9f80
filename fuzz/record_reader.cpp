// The record reader on arbitrary file contents: never a crash, and whatever it accepts writes
// back and reads again to the same data.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/trace.h"
#include "player/fileio/cache.h"
#include "player/fileio/record_codec.h"

using namespace vintrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    platform::Trace::setLevel(platform::TraceLevel::Off);
    return true;
  }();
  (void)quiet;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto record = fileio::decodeRecord(bytes);
  if (!record) return 0;

  auto written = fileio::encodeRecord(*record);
  if (!written) __builtin_trap();
  auto again = fileio::decodeRecord(*written);
  if (!again || !utils::deepEquals(utils::Value(*record), utils::Value(*again))) __builtin_trap();

  // A read state is walked the way the models walk it.
  // The walk adds namespaces to the record itself, so it goes over a copy of the entries.
  fileio::Cache view(*record);
  std::vector<std::pair<std::string, utils::Value>> entries((*record)->begin(), (*record)->end());
  for (const auto& [key, value] : entries) {
    view.hasNamespace(key);
    view.pull(key, utils::Value());
    // Leaves only (an object pushed into its own subtree would make a loop).
    utils::Value leaf = value.isObject() || value.isList() ? utils::Value(value.toText()) : value;
    view.getNamespace("rooms." + key).push("k", leaf, utils::Value("x"));
  }
  return 0;
}
