#pragma once
// The entries of one opened library file: the archive (its bytes stay in memory) and the images,
// sounds and documents decoded from it. Nothing is decoded when the file is opened: an entry is
// decoded when a symbol that uses it is first looked up, and shared by every instance that shows
// or plays it. Images and documents are then kept; decoded sounds are kept only while someone
// holds them (a sound object playing them), and the next lookup decodes the entry again, so a
// long game holds the compressed bytes of its voice lines, never thousands of decoded lines. An
// entry that is missing or does not decode writes one trace line and gives null from then on.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/archive.h"
#include "platform/bitmap_data.h"
#include "platform/markup.h"
#include "platform/sound.h"

namespace vintrel::media {

class LibraryContent {
 public:
  // Images larger than this (width times height) are refused rather than decoded.
  static constexpr std::int64_t kMaxBitmapPixels = std::int64_t{1} << 26;
  static constexpr int kMaxBitmapSide = 16384;

  LibraryContent(std::string path, std::shared_ptr<const platform::Archive> archive);

  // The library file's path (its key), for messages.
  const std::string& path() const { return _path; }
  const platform::Archive& archive() const { return *_archive; }
  bool hasEntry(const std::string& file) const { return _archive->contains(file); }

  // Marks an entry as missing, with the trace line naming the symbol that uses it; later uses
  // give null without a further line.
  void reportMissing(const std::string& file, const std::string& user);

  // `user` names the symbol for the trace line of a failure.
  std::shared_ptr<platform::BitmapData> bitmap(const std::string& file, const std::string& user);
  platform::SoundBuffer::Ptr sound(const std::string& file, const std::string& user);
  platform::XmlDocPtr xml(const std::string& file, const std::string& user);

  // Decoded sounds of every library file that are alive now (held by someone).
  static std::size_t decodedSoundsAlive();

  // Whether the entry has been found not to decode (or to be missing).
  bool failed(const std::string& file) const;

  // The entry's bytes, nullopt (with the reason in *error) when it cannot be read.
  std::optional<std::string> bytes(const std::string& file, std::string* error = nullptr) const;

 private:
  enum class State { Unread, Ok, Failed };
  struct Slot {
    State state = State::Unread;
    std::shared_ptr<platform::BitmapData> bitmap;
    std::weak_ptr<const platform::SoundBuffer> sound;  // while someone holds it
    platform::XmlDocPtr xml;
  };
  // The slot for the entry, or null (after a trace line) when the entry cannot be read.
  Slot* readable(const std::string& file, const std::string& user, std::optional<std::string>& data);
  void fail(Slot& slot, const std::string& text);

  std::string _path;
  std::shared_ptr<const platform::Archive> _archive;
  std::unordered_map<std::string, Slot> _slots;
};

// Width and height from a PNG's header; false when the bytes are no PNG.
bool pngSize(std::string_view bytes, std::uint32_t& width, std::uint32_t& height);

}  // namespace vintrel::media
