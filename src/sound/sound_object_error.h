#pragma once
// The fault a sound container raises when it is handed a child it cannot take.
#include <stdexcept>
#include <string>

namespace vintrel::sound {

class SoundObjectError final : public std::runtime_error {
 public:
  // The three texts the containers use.
  static constexpr const char* INVALID_CHILD = "Invalid SoundChild reference.";
  static constexpr const char* DESTROYED_CHILD =
      "Cannot add a destroyed child. Confirm garbageCollectionMode is configured properly.";
  static constexpr const char* NOT_A_CHILD = "Target sound must be a child of the container.";

  explicit SoundObjectError(const std::string& text) : std::runtime_error("[SoundObject: " + text + "]") {}
};

}  // namespace vintrel::sound
