#pragma once
// The keys of the menu's screens, as the menu root's setView takes them.
namespace vintrel::menu {

struct MenuView {
  static constexpr const char* BLANK = "blank";
  static constexpr const char* LEGAL = "legal";
  static constexpr const char* MAIN = "main";
  static constexpr const char* LOAD = "load";
  static constexpr const char* SAVE = "save";
  static constexpr const char* OPTIONS = "options";
  static constexpr const char* HELP = "help";
  static constexpr const char* CONFIRM = "confirm";
  static constexpr const char* STATUS = "status";
  static constexpr const char* LANG = "lang";
};

}  // namespace vintrel::menu
