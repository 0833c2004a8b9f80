/*
 * Decodes a library file's entries on demand and remembers the outcome in one slot per entry name.
 * For an entry not tried yet, readable fetches the bytes, then bitmap, sound or xml decodes them
 * and sets the slot to Ok or, through fail, to Failed. Failed is final, which limits an entry to a
 * single trace line. A sound's slot can be Ok with its buffer gone, and sound then reads the bytes
 * again.
 */
#include "player/media/library_content.h"

#include <atomic>
#include <cstring>

#include "platform/trace.h"

namespace vintrel::media {

using platform::Trace;

// False leaves width and height untouched. The 24 bytes asked for are the signature (8), the
// chunk's length and type (4 each) and the two sizes (4 each), so the reads at 16 and 20 stay
// inside.
bool pngSize(std::string_view b, std::uint32_t& width, std::uint32_t& height) {
  static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (b.size() < 24 || std::memcmp(b.data(), sig, 8) != 0 || b.substr(12, 4) != "IHDR") return false;
  // A plain char may be signed, and without the unsigned cast a byte of 0x80 or more would set all
  // the higher bits. The bytes 00 00 01 00 give 256.
  auto be32 = [&](size_t at) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
  };
  width = be32(16);
  height = be32(20);
  return true;
}

LibraryContent::LibraryContent(std::string path, std::shared_ptr<const platform::Archive> archive)
    : _path(std::move(path)), _archive(std::move(archive)) {}

void LibraryContent::fail(Slot& slot, const std::string& text) {
  slot.state = State::Failed;
  Trace::warning("[Library] " + _path + ": " + text);
}

void LibraryContent::reportMissing(const std::string& file, const std::string& user) {
  Slot& slot = _slots[file];
  if (slot.state == State::Failed) return;
  fail(slot, user + " names \"" + file + "\", which the file does not hold.");
}

bool LibraryContent::failed(const std::string& file) const {
  auto it = _slots.find(file);
  return it != _slots.end() && it->second.state == State::Failed;
}

std::optional<std::string> LibraryContent::bytes(const std::string& file, std::string* error) const {
  // Goes past the slots: a failure here is told only to the caller, with no trace line and no
  // Failed mark.
  return _archive->read(file, error);
}

// Fills data only for an Unread entry whose bytes could be read. The slot comes back in every
// case, still Unread after a good read, so the caller must decode and set the state. The pointer
// stays valid when other entries are added, as unordered_map does not move its elements.
LibraryContent::Slot* LibraryContent::readable(const std::string& file, const std::string& user,
                                               std::optional<std::string>& data) {
  Slot& slot = _slots[file];
  if (slot.state != State::Unread) return &slot;
  if (!_archive->contains(file)) {
    fail(slot, user + " names \"" + file + "\", which the file does not hold.");
    return &slot;
  }
  std::string why;
  data = _archive->read(file, &why);
  if (!data) fail(slot, "\"" + file + "\" of " + user + " cannot be read (" + why + ").");
  return &slot;
}

std::shared_ptr<platform::BitmapData> LibraryContent::bitmap(const std::string& file, const std::string& user) {
  std::optional<std::string> data;
  Slot* slot = readable(file, user, data);
  if (slot->state == State::Ok) return slot->bitmap;
  if (slot->state == State::Failed || !data) return nullptr;
  std::uint32_t w = 0, h = 0;
  if (!pngSize(*data, w, h) || w == 0 || h == 0) {
    fail(*slot, "\"" + file + "\" of " + user + " is no PNG image.");
    return nullptr;
  }
  // The header's sizes are tested before decoding, so a refused image costs no pixel memory.
  // 8192x8192 is exactly 2^26 pixels and passes; 16384x16384 keeps to the side limit but has 2^28
  // and is refused.
  if (w > kMaxBitmapSide || h > kMaxBitmapSide || static_cast<std::int64_t>(w) * h > kMaxBitmapPixels) {
    fail(*slot, "\"" + file + "\" of " + user + " is too large (" + std::to_string(w) + "x" + std::to_string(h) + ").");
    return nullptr;
  }
  auto bmp = platform::BitmapData::fromPng(*data, _path + ":" + file);
  if (!bmp || bmp->empty()) {
    fail(*slot, "\"" + file + "\" of " + user + " does not decode.");
    return nullptr;
  }
  slot->state = State::Ok;
  slot->bitmap = std::move(bmp);
  return slot->bitmap;
}

namespace {

std::atomic<std::size_t> g_decodedSounds{0};

// A decoded buffer that counts itself among the live ones until its last holder lets go.
platform::SoundBuffer::Ptr counted(platform::SoundBuffer::Ptr buffer) {
  struct Held {
    explicit Held(platform::SoundBuffer::Ptr b) : buffer(std::move(b)) { ++g_decodedSounds; }
    ~Held() { --g_decodedSounds; }
    platform::SoundBuffer::Ptr buffer;
  };
  auto held = std::make_shared<Held>(std::move(buffer));
  // The returned pointer shares ownership of Held but points at the buffer, so ~Held lowers the
  // count when the last copy goes.
  return platform::SoundBuffer::Ptr(held, held->buffer.get());
}

}  // namespace

std::size_t LibraryContent::decodedSoundsAlive() { return g_decodedSounds.load(); }

platform::SoundBuffer::Ptr LibraryContent::sound(const std::string& file, const std::string& user) {
  std::optional<std::string> data;
  Slot* slot = nullptr;
  if (auto it = _slots.find(file); it != _slots.end() && it->second.state == State::Ok) {
    if (auto live = it->second.sound.lock()) return live;
    // Decoded before and let go since: decoded again from the bytes.
    slot = &it->second;
    std::string why;
    data = _archive->read(file, &why);
    if (!data) {
      fail(*slot, "\"" + file + "\" of " + user + " cannot be read (" + why + ").");
      return nullptr;
    }
  } else {
    slot = readable(file, user, data);
    if (slot->state == State::Failed || !data) return nullptr;
  }
  // One line for an entry that does not decode: this file's, with the decoder's reason.
  std::string why;
  auto buf = platform::SoundBuffer::decodeOrExplain(data->data(), data->size(), why);
  if (!buf) {
    fail(*slot, "\"" + file + "\" of " + user + " does not decode (" + why + ").");
    return nullptr;
  }
  slot->state = State::Ok;
  auto shared = counted(std::move(buf));
  // The weak reference must come from the counted pointer: one taken from the bare buffer could be
  // locked by a holder that does not keep Held alive, and the count would drop too early.
  slot->sound = shared;
  return shared;
}

platform::XmlDocPtr LibraryContent::xml(const std::string& file, const std::string& user) {
  std::optional<std::string> data;
  Slot* slot = readable(file, user, data);
  if (slot->state == State::Ok) return slot->xml;
  if (slot->state == State::Failed || !data) return nullptr;
  std::string why;
  auto doc = platform::parseMarkup(*data, pugi::parse_default, &why);
  if (!doc) {
    // The slot is still Unread here; marking it Failed keeps later lookups from parsing the same
    // bad text again.
    fail(*slot, "\"" + file + "\" of " + user + " is no well-formed XML (" + why + ").");
    return nullptr;
  }
  slot->state = State::Ok;
  slot->xml = std::move(doc);
  return slot->xml;
}

}  // namespace vintrel::media
