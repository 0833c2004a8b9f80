#pragma once
// Pointer, keyboard, focus and stage events.
#include <cstdint>
#include <string>

#include "platform/events.h"

namespace vintrel::platform {

class DisplayObject;

struct MouseEvent : Event {
  // Types: the stage dispatches these at the object under the pointer; all bubble.
  static constexpr const char* MOUSE_DOWN = "mouseDown";
  static constexpr const char* MOUSE_UP = "mouseUp";
  static constexpr const char* CLICK = "click";
  static constexpr const char* MOUSE_MOVE = "mouseMove";
  static constexpr const char* MOUSE_OVER = "mouseOver";  // bubbles
  static constexpr const char* MOUSE_OUT = "mouseOut";    // bubbles
  static constexpr const char* ROLL_OVER = "rollOver";    // each entered object, no bubbling
  static constexpr const char* ROLL_OUT = "rollOut";      // each left object, no bubbling
  static constexpr const char* MOUSE_WHEEL = "mouseWheel";
  static constexpr const char* RELEASE_OUTSIDE = "releaseOutside";

  MouseEvent(std::string type, bool bubbles = true) : Event(std::move(type), bubbles, false) {}
  std::unique_ptr<Event> clone() const override { return std::make_unique<MouseEvent>(*this); }

  double stageX = 0, stageY = 0;
  double localX = 0, localY = 0;  // in the current target's space: use localPoint()
  bool buttonDown = false, shiftKey = false, ctrlKey = false, altKey = false;
  int delta = 0;
  bool fromTouch = false;
  DisplayObject* relatedObject = nullptr;  // over/out: the object left or entered
};

struct KeyboardEvent : Event {
  static constexpr const char* KEY_DOWN = "keyDown";
  static constexpr const char* KEY_UP = "keyUp";
  KeyboardEvent(std::string type) : Event(std::move(type), true, true) {}
  std::unique_ptr<Event> clone() const override { return std::make_unique<KeyboardEvent>(*this); }
  unsigned keyCode = 0;   // PC key codes (A = 65, Enter = 13, Escape = 27, Space = 32, F1 = 112, ...)
  unsigned charCode = 0;  // Unicode code point of the character typed, 0 for none
  std::string keyName;    // "A", "Enter", "Escape", "Space", "Left", "F1", ...
  bool shiftKey = false, ctrlKey = false, altKey = false;
};

struct TextInputEvent : Event {
  static constexpr const char* TEXT_INPUT = "textInput";
  TextInputEvent() : Event(TEXT_INPUT, true, true) {}
  std::string text;  // UTF-8
};

struct FocusEvent : Event {
  static constexpr const char* FOCUS_IN = "focusIn";
  static constexpr const char* FOCUS_OUT = "focusOut";
  FocusEvent(std::string type) : Event(std::move(type), true, false) {}
  DisplayObject* relatedObject = nullptr;
};

struct StageEvent {
  static constexpr const char* ADDED = "added";                       // bubbles, at the child
  static constexpr const char* REMOVED = "removed";                   // bubbles, at the child
  static constexpr const char* ADDED_TO_STAGE = "addedToStage";       // each descendant, parent first
  static constexpr const char* REMOVED_FROM_STAGE = "removedFromStage";
  static constexpr const char* ENTER_FRAME = "enterFrame";            // broadcast to listeners
  static constexpr const char* RESIZE = "resize";                     // at the stage
  static constexpr const char* ACTIVATE = "activate";                 // at the stage
  static constexpr const char* DEACTIVATE = "deactivate";             // at the stage
  static constexpr const char* MOUSE_LEAVE = "mouseLeave";            // at the stage
};

struct FullScreenEvent : Event {
  static constexpr const char* FULL_SCREEN = "fullScreen";
  explicit FullScreenEvent(bool fs) : Event(FULL_SCREEN, false, false), fullScreen(fs) {}
  std::unique_ptr<Event> clone() const override { return std::make_unique<FullScreenEvent>(*this); }
  bool fullScreen;
};

// Key code and name tables (PC codes).
unsigned keyCodeForName(const std::string& name);  // 0 when unknown; case-insensitive
std::string keyNameForCode(unsigned code);         // "" when unknown

}  // namespace vintrel::platform
