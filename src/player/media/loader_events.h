#pragma once
// The bulk loader's notices as the library service passes them on to the player root: the
// progress of a load (bytes loaded of bytes total) and the input/output error of files that
// could not be read. Neither bubbles; nothing in the player listens to them.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/events.h"

namespace vintrel::media {

class ProgressEvent final : public platform::Event {
 public:
  static constexpr const char* PROGRESS = "progress";

  ProgressEvent(std::uint64_t bytesLoaded, std::uint64_t bytesTotal)
      : platform::Event(PROGRESS, false, false), bytesLoaded_(bytesLoaded), bytesTotal_(bytesTotal) {}

  std::uint64_t bytesLoaded() const { return bytesLoaded_; }
  std::uint64_t bytesTotal() const { return bytesTotal_; }

  std::unique_ptr<platform::Event> clone() const override {
    return std::make_unique<ProgressEvent>(bytesLoaded_, bytesTotal_);
  }

 private:
  std::uint64_t bytesLoaded_;
  std::uint64_t bytesTotal_;
};

class IOErrorEvent final : public platform::Event {
 public:
  static constexpr const char* IO_ERROR = "ioError";

  explicit IOErrorEvent(std::string text) : platform::Event(IO_ERROR, false, false), text_(std::move(text)) {}

  // "Library load error. " and the failed files.
  const std::string& text() const { return text_; }

  std::unique_ptr<platform::Event> clone() const override { return std::make_unique<IOErrorEvent>(text_); }

 private:
  std::string text_;
};

}  // namespace vintrel::media
