/*
 * Builds the bytes of an asset library file, either from a manifest and entries held in memory or
 * from a folder on disk. The folder way checks that the manifest parses, walks the tree for file
 * names, reads each file and then hands everything to the in-memory way, so both produce archives
 * by the same rules. The first failure ends the work with nullopt and, when the caller gave a
 * place for it, the reason.
 */
#include "player/media/library_pack.h"

#include <algorithm>

#include "platform/archive.h"
#include "platform/files.h"
#include "player/media/manifest.h"

namespace vintrel::media {

namespace {

// Goes by the text after the last dot, in any letter case: "a.PNG" counts, while a name without a
// dot does not.
bool alreadyCompressed(const std::string& name) {
  auto dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = name.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == "png" || ext == "ogg" || ext == "oga" || ext == "flac";
}

}  // namespace

std::optional<std::string> packLibrary(const std::string& manifest, const LibraryEntries& entries, std::string* error) {
  platform::ArchiveWriter w;
  w.add(kManifestName, manifest, true);
  for (const auto& [name, bytes] : entries) {
    // The manifest is already in the archive from its own argument; an entry of that name would
    // add it twice.
    if (name == kManifestName) continue;
    w.add(name, bytes, !alreadyCompressed(name));
  }
  return w.finish(error);
}

std::optional<std::string> packFolder(const std::filesystem::path& dir, std::string* error) {
  namespace fs = std::filesystem;
  auto fail = [&](std::string text) -> std::optional<std::string> {
    if (error) *error = std::move(text);
    return std::nullopt;
  };
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return fail(dir.string() + " is no folder");
  platform::FileReadError why;
  auto manifest = platform::readRegularFile(dir / kManifestName, 0, &why);
  if (!manifest) return fail((dir / kManifestName).string() + ": " + why.text);
  std::string fatal;
  if (!parseManifest(*manifest, &fatal)) return fail(fatal);

  std::vector<std::string> names;
  fs::recursive_directory_iterator it(dir, fs::directory_options::none, ec), end;
  if (ec) return fail("cannot list " + dir.string() + " (" + ec.message() + ")");
  for (; it != end; it.increment(ec)) {
    if (ec) return fail("cannot list " + dir.string() + " (" + ec.message() + ")");
    const fs::path& p = it->path();
    std::string leaf = p.filename().string();
    // A hidden folder is skipped with all it holds: without the call below, the walk would still
    // go down into it.
    if (!leaf.empty() && leaf[0] == '.') {
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    // Only files of the folder itself: a link could bring in anything from elsewhere.
    if (it->is_symlink(ec)) return fail(p.string() + " is a symbolic link; a library holds only the folder's own files");
    if (it->is_directory(ec)) continue;
    if (!it->is_regular_file(ec)) return fail(p.string() + " is not a regular file");
    std::string rel = fs::relative(p, dir, ec).generic_string();
    if (ec || rel.empty() || rel == kManifestName) continue;
    names.push_back(rel);
  }
  // A directory walk has no fixed order; sorting makes the same folder give the same entry order.
  std::sort(names.begin(), names.end());
  LibraryEntries entries;
  for (const auto& n : names) {
    auto bytes = platform::readRegularFile(dir / n, 0, &why);
    if (!bytes) return fail((dir / n).string() + ": " + why.text);
    entries.emplace_back(n, std::move(*bytes));
  }
  return packLibrary(*manifest, entries, error);
}

}  // namespace vintrel::media
