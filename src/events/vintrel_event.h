#pragma once
// The event that content clips, the menu movie and a few interface layers send to the player:
// a script to run, or the end of an animation. Always bubbling, never cancelable, so it reaches
// the controller's listener on the stage from wherever the sender sits in the display tree.
#include <memory>
#include <string>
#include <utility>

#include "platform/events.h"
#include "platform/markup.h"

namespace vintrel::events {

class VintrelEvent final : public platform::Event {
 public:
  static constexpr const char* SCRIPT = "vintrelScript";
  static constexpr const char* ANIMATION_COMPLETE = "vintrelAnimComplete";
  static constexpr const char* ANIMATION_BREAK = "vintrelAnimBreak";
  static constexpr const char* ADD_TIMELINE = "vintrelAddTimeline";
  static constexpr const char* REMOVE_TIMELINE = "vintrelRemoveTimeline";
  // Sent as plain, non-bubbling platform events on the stage by their senders.
  static constexpr const char* DIALOGUE_COMPLETE = "vintrelDialogueComplete";
  static constexpr const char* ROOM_CHANGE = "vintrelRoomChange";
  static constexpr const char* TREE_ENTER = "vintrelTreeEnter";
  static constexpr const char* TREE_EXIT = "vintrelTreeExit";
  static constexpr const char* INVENTORY_SHOW = "vintrelInventoryShow";
  static constexpr const char* INVENTORY_HIDE = "vintrelInventoryHide";
  static constexpr const char* SEQUENCE_START = "vintrelSequenceStart";
  static constexpr const char* SEQUENCE_END = "vintrelSequenceEnd";

  // script: a `script` element whose children are commands; none when the event only announces.
  explicit VintrelEvent(std::string type, platform::XmlRef script = {}, bool branch = true)
      : platform::Event(std::move(type), true, false), script_(std::move(script)), branch_(branch) {}

  const platform::XmlRef& script() const { return script_; }
  bool hasScript() const { return static_cast<bool>(script_); }
  // Run the script as a branch beside the trunk process rather than as a new trunk.
  bool branchProcess() const { return branch_; }

  std::unique_ptr<platform::Event> clone() const override {
    return std::make_unique<VintrelEvent>(type(), script_, branch_);
  }

 private:
  platform::XmlRef script_;
  bool branch_;
};

}  // namespace vintrel::events
