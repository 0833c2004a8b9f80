#pragma once
// Packing asset library files: a manifest and its entries into the bytes of a .alb file. The
// author tool, the build-time generator and the tests all pack through here.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vintrel::media {

using LibraryEntries = std::vector<std::pair<std::string, std::string>>;  // name, bytes

// The manifest goes in as "library.xml". Images and Ogg sounds are stored as they are, other
// entries deflated. nullopt with the reason in *error when an entry name is unusable.
std::optional<std::string> packLibrary(const std::string& manifest, const LibraryEntries& entries,
                                       std::string* error = nullptr);

// Every regular file under `dir` (which must hold a readable library.xml), by its path relative
// to `dir` with "/" separators; hidden files (names starting with ".") are left out. A symbolic
// link or any other file that is not a regular file or a folder refuses the whole pack, naming it.
std::optional<std::string> packFolder(const std::filesystem::path& dir, std::string* error = nullptr);

}  // namespace vintrel::media
