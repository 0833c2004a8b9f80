#pragma once
// The load and save screens: the first five save slots in a list made over the placed rectangle
// uiListRect.
//
// Load: a tap on a filled row loads that slot at once (the menu closes when the game has
// started); a tap on an empty row only highlights it.
// Save: a tap on a row shows the name field over it with the name about to be saved (the room's
// name from the game-state variable NombreNivel, "_" read as spaces, a line break, the date and
// time), then saves: at once into an empty row, after a confirmation into a filled one.
#include <memory>
#include <string>

#include "menu/views/panel_view.h"
#include "platform/clock.h"

namespace vintrel::menu {

class ButtonControl;
class HeaderControl;
class List;
class TextInput;

class LoadView final : public PanelView {
 public:
  explicit LoadView(platform::TimelinePtr timeline);
  const std::shared_ptr<List>& list() const { return _list; }

 protected:
  void _enableControls(bool enable) override;
  void _setLabels() override;
  void _populate() override;

 private:
  void load();
  std::shared_ptr<HeaderControl> _header;
  std::shared_ptr<ButtonControl> _cancel;
  std::shared_ptr<List> _list;
};

class SaveView final : public PanelView {
 public:
  // The game-state variable naming the room, and the date pattern of the saved name.
  static constexpr const char* ROOM_NAME_VAR = "NombreNivel";
  static constexpr const char* DATE_PATTERN = "dd/MM/yyyy' - ' HH:mm:ssa";

  explicit SaveView(platform::TimelinePtr timeline);
  const std::shared_ptr<List>& list() const { return _list; }
  const std::shared_ptr<TextInput>& nameField() const { return _name; }

  // The room name (underscores as spaces, markup characters escaped), "<br>" and the date.
  static std::string saveName(const std::string& roomVariable, const platform::LocalTime& now);

 protected:
  void _enableControls(bool enable) override;
  void _setLabels() override;
  void _populate() override;

 private:
  void select(int index);
  std::shared_ptr<HeaderControl> _header;
  std::shared_ptr<ButtonControl> _cancel;
  std::shared_ptr<List> _list;
  std::shared_ptr<TextInput> _name;
};

}  // namespace vintrel::menu
