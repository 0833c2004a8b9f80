#pragma once
// What the scene extras take from the running platform: their plain reads of data files, the
// timers and the random source. Outside a run (no current runtime) reads fail and there are no
// timers, so the extras stay idle.
#include <optional>
#include <string>
#include <string_view>

namespace vintrel::platform {
class RandomSource;
class TimerService;
}  // namespace vintrel::platform

namespace vintrel::content {

// The folder the content clips' libraries live in: their relative addresses ("../xml/...") are
// read from there, so "../xml/credits.xml" is the data folder's "xml/credits.xml".
inline constexpr const char* CONTENT_FOLDER = "lib/";

// The text at a relative address, read straight from the game folder (not through the player's
// data loader); none when it cannot be resolved or read.
std::optional<std::string> readContentText(std::string_view url);
platform::TimerService* contentTimers();
// The run's random source; a fixed-seed one outside a run.
platform::RandomSource& contentRandom();

}  // namespace vintrel::content
