#pragma once
// Zip archives (the container of asset library files), read and written with libzip.
//
// An Archive is opened from the bytes of a whole file, which it keeps, so entries can be read
// at any later time without touching the file system again. Reading is bounded: an entry larger
// than the limits is refused rather than inflated, so a small hostile archive cannot expand
// without bound. Nothing here throws; failures give nullopt or null with an error text.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vintrel::platform {

struct ArchiveLimits {
  std::uint64_t maxEntrySize = 256ull << 20;  // uncompressed bytes of one entry
  std::uint64_t maxEntries = 65536;
};

struct ArchiveEntry {
  std::string name;
  std::uint64_t size = 0;            // uncompressed, as the directory states it
  std::uint64_t compressedSize = 0;
  std::uint64_t zipIndex = 0;        // position in the archive's own directory
};

class Archive {
 public:
  ~Archive();
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  // Opens an archive held in memory. Null, with the reason in *error, when the bytes are no zip
  // archive, the directory is damaged or holds more entries than the limits allow.
  static std::unique_ptr<Archive> open(std::string bytes, std::string* error = nullptr, ArchiveLimits limits = {});

  // Entries in directory order (folders, whose names end in "/", are left out).
  const std::vector<ArchiveEntry>& entries() const { return _entries; }
  bool contains(std::string_view name) const;
  const ArchiveEntry* entry(std::string_view name) const;
  // The whole entry, inflated and checked. nullopt with the reason in *error when the entry is
  // missing, too large, or its data are damaged (bad compressed stream or checksum).
  std::optional<std::string> read(std::string_view name, std::string* error = nullptr) const;
  // The size of the archive's bytes.
  std::size_t byteSize() const { return _bytes.size(); }

 private:
  struct Handle;
  Archive() = default;
  std::string _bytes;
  std::unique_ptr<Handle> _handle;
  std::vector<ArchiveEntry> _entries;
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  // name -> position in _entries, looked up without copying the name
  std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> _index;
  ArchiveLimits _limits;
};

// Builds an archive in memory. Entries keep the order added; a name added twice replaces the
// earlier entry.
class ArchiveWriter {
 public:
  // compress: deflate the entry (false stores it as it is, for data that is already compressed).
  void add(std::string name, std::string bytes, bool compress = true);
  std::size_t size() const { return _items.size(); }
  // The archive's bytes; nullopt with the reason in *error when libzip fails or a name is
  // unusable (empty, absolute, or holding "..").
  std::optional<std::string> finish(std::string* error = nullptr) const;
  // finish, then written to the file (replacing it).
  bool writeFile(const std::filesystem::path& path, std::string* error = nullptr) const;

 private:
  struct Item {
    std::string name;
    std::string bytes;
    bool compress;
  };
  std::vector<Item> _items;
};

}  // namespace vintrel::platform
