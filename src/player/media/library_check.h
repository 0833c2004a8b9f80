#pragma once
// What the author tool reports about one library file: a listing (root, registration list,
// symbols with frame counts and labels, sounds with durations) and a check (one line per
// problem: the archive or manifest cannot be read, the manifest's own problems, a registered
// name without a definition, a named entry that is missing or does not decode, a placed symbol
// the file does not define, a clip that cannot be built).
#include <string>
#include <vector>

namespace vintrel::media {

// The listing; when the file cannot be opened, the reason (and *ok false).
std::string listLibrary(const std::string& bytes, const std::string& path, bool* ok = nullptr);

// Every problem, one line each; empty for a sound file.
std::vector<std::string> checkLibrary(const std::string& bytes, const std::string& path);

}  // namespace vintrel::media
