#pragma once
// Placeholder voices of the bundled game: lines spoken by espeak-ng, and murmurs of
// speech-pitched tones where a line has no synthesis. Shared by the voice library generator and
// the room library generator (whose libraries keep voices of their own, as the confession's).
//
// espeak-ng runs without a shell, reads the text from a file and has 10 s a line; syntheses run
// several at a time and are kept in a cache folder by text, voice and espeak-ng version, so a
// later build synthesises nothing it already has.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "registry.h"

namespace vintrel::voices {

std::optional<std::string> readFile(const std::filesystem::path& p);

// The cached Ogg Vorbis file of each line that espeak-ng spoke, by the key of `lines`. Without
// espeak-ng (or with useEspeak false) nothing is spoken, after one warning on standard error
// naming `tool`; a line that fails or runs too long gives one warning and is left out.
std::map<std::string, std::filesystem::path> speakLines(const char* tool, const std::map<std::string, SpokenLine>& lines,
                                                        const std::filesystem::path& cacheDir, bool useEspeak);

// A murmur's length in ms: 400 ms and 50 ms a character of the line's text, else (no line or no
// text) one of a few lengths chosen by the key.
int murmurLength(const std::string& key, const SpokenLine* line);

// A murmur of `ms` milliseconds, Ogg Vorbis; kept in cacheDir when one is given, so its bytes stay
// the same from build to build (the encoder numbers its streams at random). Empty when it cannot
// be encoded.
std::string murmur(int ms, const std::filesystem::path& cacheDir);

}  // namespace vintrel::voices
