#pragma once
// Notices between the player interface and the game menu.
#include <memory>
#include <string>
#include <utility>

#include "platform/events.h"

namespace vintrel::events {

class VintrelMenuEvent final : public platform::Event {
 public:
  // Sent by the controller on itself (not bubbling).
  static constexpr const char* LOAD_COMPLETE = "vintrelLoadComplete";
  static constexpr const char* SAVE_COMPLETE = "vintrelSaveComplete";
  static constexpr const char* CLEAR_COMPLETE = "vintrelClearComplete";
  // The menu's own.
  static constexpr const char* MENU_OVER = "vintrelMenuOver";
  static constexpr const char* MENU_OUT = "vintrelMenuOut";

  // success: whether the load, save or clear that the notice ends was done; a refused or failed
  // one is answered all the same, with false, so that no caller waits for ever.
  explicit VintrelMenuEvent(std::string type, bool bubbles = false, bool success = true)
      : platform::Event(std::move(type), bubbles, false), success_(success) {}

  bool success() const { return success_; }

  std::unique_ptr<platform::Event> clone() const override {
    return std::make_unique<VintrelMenuEvent>(type(), bubbles(), success_);
  }

 private:
  bool success_;
};

}  // namespace vintrel::events
