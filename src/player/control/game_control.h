#pragma once
// `game`: the room change and the game's current actor, response set, inventory, language,
// volumes and options.
//
// An element with `room` whose `_scriptInit` is not true runs the first pass: it sets
// `_scriptInit` "1" on the element, clears the context line, drops the item held on the
// pointer, disables the skip button, destroys the rest of its own process's queue and every
// other process that is not an orphan, stacks a new command for the element in front of the
// queue and, while a room is on screen and `skipRoomExit` is not true, the current room's exit
// script in front of that; then it completes. Any other element runs the second pass: with
// `room` the room on screen is removed (its exit save and cleanup script); the present
// attributes are applied in the order language, actor, response, inventory, fxVolume,
// soundtrackVolume, voiceVolume, voiceEnabled, subtitleEnabled, fullScreenMode; without `room`
// it completes; with it the display root is asked for the room (the text before the first ":"
// is the room id, the text up to a second ":" the entry position) and, once the new room reports
// "roomDisplayReady", the room's enter script is stacked in front of the queue, the auto-save is
// written with the entry position and the command completes.
//
// Volumes are read as numbers ("0.5" is half volume) limited to 0..1; a text that does not begin
// with a number leaves the volume as it is. An empty boolean leaves its option as it is.
// Skipped, queued or active, the command runs its passes as when called: a second pass that
// waits for its room removes the room being built and asks for it again.
//
// A second pass that is destroyed before its room is ready (its process skipped or destroyed by
// a new trunk or another room change) still finishes the entry once that same room reports
// ready: the auto-save is written and the enter script starts as a branch, so the game never
// stays behind a closed curtain. A room that was itself replaced before it was ready is left.
//
// `_scriptInit` set by a first pass is taken off the element again when the command for its
// second pass ends (completed or destroyed), so a stored script that changes rooms runs both
// passes every time; an element that carries the flag in its data keeps it and runs only the
// second pass on every visit. A first pass whose second pass would nest too deep is refused
// before it changes anything (see Process::canStack).
#include <memory>
#include <string>
#include <string_view>

#include "platform/events.h"
#include "player/control/command.h"

namespace vintrel::core {
class IRoomDisplay;
}

namespace vintrel::control {

class GameControl final : public ProcessCommand {
 public:
  static constexpr const char* SCRIPT_INIT = "_scriptInit";

  void skip() override { _steps(); }
  void destroy() override;
  std::string toString() const override { return "[GameControl]"; }

  // "room:position:more" into the room id and the entry position ("" when there is none).
  static void splitRoom(std::string_view value, std::string& roomId, std::string& positionId);
  // A volume attribute: the leading number limited to 0..1; false when the text does not begin
  // with a number.
  static bool readVolume(std::string_view text, double& volume);

  // Whether the second pass waits for its room right now.
  bool waiting() const { return _waiting; }

 protected:
  void _run() override { _steps(); }

 private:
  void _steps();
  void _firstPass(const platform::XmlRef& element);
  void _secondPass(const platform::XmlRef& element);
  void _applyAttributes(pugi::xml_node element);
  void _onRoomReady();

  bool _setFlag = false;
  bool _waiting = false;
  bool _requesting = false;
  std::string _roomId;
  std::string _positionId;
  platform::Subscription _readyListener;
  std::weak_ptr<core::IRoomDisplay> _requested;
};

}  // namespace vintrel::control
