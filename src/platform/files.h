#pragma once
// Files of the game folder and of the save folder.
//
// Game data are read relative to one root folder. Every path that comes from data, settings or
// saved games is resolved against the file that names it, normalised, and refused (with a trace
// line) only when the result is absolute, names a URL scheme or leaves the game folder.
//
// Records are written into the save folder atomically: a temporary file in the same folder is
// written, flushed and renamed over the old one, and the folder is flushed, so a crash or a full
// disk never leaves a half-written record and never loses the previous one.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vintrel::platform {

// Resolves `path` against the folder of `requesterPath` and normalises it ("." and empty pieces
// dropped, ".." taken back). `requesterPath` is a game-relative file ("lib/ui.alb") or folder
// ("lib/", trailing slash); empty means the game folder itself. Returns the game-relative result
// without a leading or trailing "/" ("" for the game folder itself), or nullopt with a trace line
// when the path is absolute, names a URL scheme ("http:", "file:", "C:"), holds a NUL byte or
// leaves the game folder. Asset addresses ("lib/a.alb:Symbol") must be split before resolving.
std::optional<std::string> resolveGamePath(std::string_view requesterPath, std::string_view path);

// Why a file could not be read.
struct FileReadError {
  enum Kind { None, Missing, NotRegular, TooLarge, Unreadable };
  Kind kind = None;
  std::string text;  // "no such file", "not a regular file", "larger than N bytes", the system's text
};

// The whole content of a regular file given by its host path, read without ever blocking: the
// file is opened non-blocking, so a FIFO or a device cannot stall the open, and anything but a
// regular file is refused before a byte is read. At most `maxBytes` are read (0: no cap); a
// larger file is refused. nullopt with the reason in *error; no trace line. For the author's
// tools, which read what they are given, and the files of the save folder.
std::optional<std::string> readRegularFile(const std::filesystem::path& file, std::uint64_t maxBytes = 0,
                                           FileReadError* error = nullptr);

// Writes `bytes` to a build or output file given by its host path: written beside it under the
// name TARGET.tmp, then renamed over it, its folders made as needed, so a reader never sees half
// a file. False when it cannot. For the build's generators; records go through SaveFolder.
bool replaceFile(const std::filesystem::path& target, std::string_view bytes);

class GameFolder {
 public:
  explicit GameFolder(std::filesystem::path root);

  const std::filesystem::path& root() const { return root_; }

  // See resolveGamePath.
  std::optional<std::string> resolve(std::string_view requesterPath, std::string_view path) const {
    return resolveGamePath(requesterPath, path);
  }

  // The host path of a game-relative path (checked as by resolve from the game folder), for
  // libraries that open files by name.
  std::optional<std::filesystem::path> hostPath(std::string_view gamePath) const;

  // Whole file contents, read as by readRegularFile, and a final symbolic link followed only
  // when it leads to a place inside the game folder. nullopt when the path is refused, the file
  // is missing (quietly) or cannot be read: a FIFO, device, folder, a link leading out of the
  // game folder, a read error (with a trace line).
  std::optional<std::string> readText(std::string_view gamePath) const;
  std::optional<std::vector<std::uint8_t>> readBytes(std::string_view gamePath) const;
  // A regular file exists at the path.
  bool exists(std::string_view gamePath) const;

 private:
  std::filesystem::path root_;
};

class SaveFolder {
 public:
  // The default folder: $XDG_DATA_HOME/vintrel when XDG_DATA_HOME is an absolute path, otherwise
  // ~/.local/share/vintrel. Empty when no home folder can be found (every write then fails).
  static std::filesystem::path defaultPath();

  SaveFolder();
  explicit SaveFolder(std::filesystem::path dir);

  const std::filesystem::path& path() const { return dir_; }

  // Record names: 1 to 200 characters of letters, digits, "_", "-", "%" and "."; not starting with "."
  // (so "." and ".." are refused, and so are our own temporary files) and holding no "..".
  static bool isSafeName(std::string_view name);

  // Replaces the record `name` with `bytes` atomically. The folder is created on demand. On any
  // failure the previous record is left as it was, the temporary file is removed, a trace line is
  // written and false is returned. The record's content is on disk when this returns; the
  // folder's flush that makes its new name durable runs in the background (waitForFlushes).
  bool writeAtomic(std::string_view name, std::string_view bytes);
  bool writeAtomic(std::string_view name, const std::vector<std::uint8_t>& bytes) {
    return writeAtomic(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }

  // Until the background flushes of every folder written so far are done; a trace line for each
  // that failed. The process waits for them at its end as well.
  static void waitForFlushes();

  // The record's bytes; nullopt when the name is refused, the record is missing (quietly) or it
  // cannot be read (with a trace line).
  std::optional<std::string> read(std::string_view name) const;
  // True when no record of that name is left afterwards (also when there was none).
  bool remove(std::string_view name);
  bool exists(std::string_view name) const;
  // Renames a record, replacing any record named `to`.
  // False with a trace line when a name is refused, `from` is missing or the rename fails.
  bool rename(std::string_view from, std::string_view to);
  // Moves a record that cannot be read out of the way, under a name that nothing holds yet:
  // `name` + `extension`, else `name` + ".2" + `extension`, ".3", and so on, so every record set
  // aside earlier is kept. The new name; nullopt with a trace line when nothing could be moved.
  std::optional<std::string> setAside(std::string_view name, std::string_view extension);
  // Removes the temporary files that interrupted writes left behind: the files of this player's
  // own naming (see temporaryPrefix) whose writing process is gone and that no process holds
  // locked. Records are never touched. One debug line for each file removed; the count.
  int removeStaleTemporaries();
  // The start of the name of a temporary file that this process writes on the way to the
  // record `name`: "." + name + "." + kind + "-" + process id + "-". `kind` is "tmp" or "link".
  static std::string temporaryPrefix(std::string_view name, std::string_view kind);
  // Names of the records in the folder, sorted; temporary files and unsafe names are left out.
  std::vector<std::string> list() const;

  // Test hook: called in every writeAtomic after the temporary file is written and flushed and
  // just before the rename; returning true makes that write fail there. nullptr removes it.
  using BeforeRenameHook = std::function<bool(std::string_view name)>;
  static void setBeforeRenameHook(BeforeRenameHook hook);

 private:
  std::filesystem::path dir_;
};

// Installs a before-rename hook for its lifetime (tests).
class ScopedBeforeRenameHook {
 public:
  explicit ScopedBeforeRenameHook(SaveFolder::BeforeRenameHook hook) { SaveFolder::setBeforeRenameHook(std::move(hook)); }
  ~ScopedBeforeRenameHook() { SaveFolder::setBeforeRenameHook(nullptr); }
  ScopedBeforeRenameHook(const ScopedBeforeRenameHook&) = delete;
  ScopedBeforeRenameHook& operator=(const ScopedBeforeRenameHook&) = delete;
};

}  // namespace vintrel::platform
