#pragma once
// The game-state store as the registry offers it (declared with the store itself).
#include "player/fileio/igame_cache.h"

namespace vintrel::core {
using IGameCache = fileio::IGameCache;
}
