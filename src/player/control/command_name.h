/*
 * Holds the fixed texts of the script language as compile-time constants, with no code that runs.
 * The handler table is keyed by the element names, and CommandName::ALL gives the order in which
 * the factory lists names whose handlers are not built. The constants are plain char pointers:
 * compare them through a std::string or string_view, because == between two pointers compares
 * addresses and not text.
 */
#pragma once
// The vocabulary of the script language: the element names of the commands (CommandName) and
// the reserved script ids and keyword values that commands read (KeyValues). Element names are
// case-sensitive.
#include <array>
#include <string_view>

namespace vintrel::control {

// A new element name needs three edits that go together: the constant, its place in ALL with the
// array size raised, and an entry in the factory's default table. With too small a size ALL does
// not compile; with too large a size it compiles and ends in empty names.
struct CommandName {
  static constexpr const char* GENERIC = "script";  // the neutral wrapper; no handler
  static constexpr const char* CACHE = "cache";
  static constexpr const char* CONTEXT = "context";
  static constexpr const char* CURSOR = "cursor";
  static constexpr const char* CURTAIN = "curtain";
  static constexpr const char* DATA = "data";
  static constexpr const char* DEBUG = "debug";
  static constexpr const char* DIALOGUE = "dialogue";
  static constexpr const char* SIGNAL = "signal";
  static constexpr const char* GAME = "game";
  static constexpr const char* KEYBOARD = "keyboard";
  static constexpr const char* INVENTORY = "inventory";
  static constexpr const char* LAYER = "layer";
  static constexpr const char* LAYER_BLEND = "layerBlend";
  static constexpr const char* LAYER_SPRITE = "layerSprite";
  static constexpr const char* LAYER_STATE = "layerState";
  static constexpr const char* LAYER_TWEEN = "layerTween";
  static constexpr const char* LIBRARY = "library";
  static constexpr const char* LOGIC = "logic";
  static constexpr const char* MENU = "menu";
  // The constant and its text differ here: scripts write `method`.
  static constexpr const char* METHODOLOGY = "method";
  static constexpr const char* NET = "net";
  static constexpr const char* PROCESS = "process";
  static constexpr const char* PUPPET = "puppet";
  static constexpr const char* PUPPET_TWEEN = "puppetTween";
  static constexpr const char* ROOM = "room";
  // Not to be confused with GENERIC: SCRIPT is the element `scriptCall`, which has a handler,
  // while `script` is the wrapper without one.
  static constexpr const char* SCRIPT = "scriptCall";
  static constexpr const char* SCRIPT_PARSE = "scriptParse";
  static constexpr const char* SCROLL = "scroll";
  static constexpr const char* SEQUENCE = "sequence";  // no handler
  static constexpr const char* SKIP = "skip";
  static constexpr const char* SOUND = "sound";
  static constexpr const char* TREE = "tree";
  static constexpr const char* UI = "ui";
  static constexpr const char* WAIT = "wait";

  // Every constant above, in declared order.
  static constexpr std::array<std::string_view, 35> ALL = {
      GENERIC, CACHE,     CONTEXT,     CURSOR,       CURTAIN, DATA,   DEBUG,        DIALOGUE, SIGNAL,
      GAME,    KEYBOARD,  INVENTORY,   LAYER,        LAYER_BLEND, LAYER_SPRITE, LAYER_STATE, LAYER_TWEEN,
      LIBRARY, LOGIC,     MENU,        METHODOLOGY,  NET,     PROCESS, PUPPET,      PUPPET_TWEEN, ROOM,
      SCRIPT,  SCRIPT_PARSE, SCROLL,   SEQUENCE,     SKIP,    SOUND,  TREE,         UI,       WAIT};
};

// Attribute values and script ids, kept apart from element names, so a text may occur in both
// structs without a link between them. LAYER is "layer" in each, but only the CommandName one is a
// key of the handler table.
struct KeyValues {
  // DialogueControl compares its `play` attribute with the literals "*" and "random" and not with
  // ALL and RANDOM, so changing either text here means changing it there too.
  static constexpr const char* ALL = "*";
  static constexpr const char* STARTUP_SCRIPT = "_onStartUp";
  static constexpr const char* NEW_GAME_SCRIPT = "_onNewGame";
  static constexpr const char* LOAD_GAME_SCRIPT = "_onLoadGame";
  static constexpr const char* START_GAME_SCRIPT = "_onStartGame";
  static constexpr const char* CURRENT = "_current";
  static constexpr const char* RANDOM = "random";
  static constexpr const char* NONE = "none";
  static constexpr const char* NEXT = "next";
  static constexpr const char* PREV = "prev";
  static constexpr const char* SHOW = "show";
  static constexpr const char* HIDE = "hide";
  static constexpr const char* PLAY = "play";
  static constexpr const char* STOP = "stop";
  static constexpr const char* STOP_ALL = "stopAll";
  static constexpr const char* OVER = "over";
  static constexpr const char* OUT = "out";
  static constexpr const char* REST = "rest";
  static constexpr const char* MOVE = "move";
  static constexpr const char* SPEAK = "speak";
  static constexpr const char* TOGGLE = "toggle";
  static constexpr const char* POINT = "point";
  static constexpr const char* POSITION = "position";
  static constexpr const char* LAYER = "layer";
};

}  // namespace vintrel::control
