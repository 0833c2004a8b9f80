#pragma once
// Building one placed object of a timeline outside its frame entry, for a host that makes some of
// its placed children only when they are needed.
#include "platform/movie_clip.h"

namespace vintrel::platform {

// Builds one placement as a host's timeline would: the factory (a throw or a nesting too deep is
// caught with a trace line naming the host), the instance name and the transform. It does not add
// the object anywhere. Null when nothing could be made.
DisplayObjectPtr buildPlacement(const MovieClip& host, const FramePlacement& placement);

}  // namespace vintrel::platform
