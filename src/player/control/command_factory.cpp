/*
 * Finds the handler class for an element name and makes the handler, either at once through
 * create() with an element, or later through the plain function that deferredMaker() hands out and
 * the other create() runs. Lookups share one table and a memo of the last name found. The memo
 * points into the table, so whatever changes the table has to clear the memo first. An exception
 * while a handler is made or initialised ends as a reported line and a null result.
 */
#include "player/control/command_factory.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "platform/trace.h"
#include "player/control/command.h"
#include "player/control/command_name.h"
#include "player/control/curtain_control.h"
#include "player/control/dialogue_control.h"
#include "player/control/flow_controls.h"
#include "player/control/handler_pool.h"
#include "player/control/layer_controls.h"
#include "player/control/layer_tween_controls.h"
#include "player/control/logic_controls.h"
#include "player/control/process.h"
#include "player/control/puppet_controls.h"
#include "player/control/sound_control.h"
#include "player/control/ui_controls.h"
#include "player/control/unbuilt_control.h"
#include "player/core/igame_debugger.h"
#include "player/registry.h"

namespace vintrel::control {

namespace {

// `make` may carry captured state, as the unbuilt entries do with their name. `deferred` and
// `immediate` are plain function pointers that only built() fills in; entries from unbuilt() and
// setHandler() leave them null and so are made through create() with the element.
struct Entry {
  std::string handler;
  CommandFactory::Maker make;
  bool built = false;
  // Set for the handlers that can be made when they run (see CommandFactory::deferredMaker).
  HandlerMaker deferred = nullptr;
  // Set for the deferred handlers that complete within their call (see CommandFactory::deferredMaker).
  ImmediateStep immediate = nullptr;
};

// is_transparent, together with equal_to<>, lets the table be searched with a string_view without
// building a std::string. This works because the standard gives a string and a view of the same
// text equal hashes.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

using Table = std::unordered_map<std::string, Entry, NameHash, std::equal_to<>>;

// Whether the handler class reads its element in a parse of its own (when it is made).
template <class T>
constexpr bool kParsesWhenMade =
    !std::is_same_v<decltype(&T::parse), void (ProcessCommand::*)(const platform::XmlRef&)>;

// &T::parse keeps the type of a ProcessCommand member when T merely inherits parse, and changes
// type when T declares its own. CurtainControl declares one, so its `deferred` is null and it is
// made with its element; a class that inherits parse gets the same function as `make` and
// `deferred`.
template <class T>
Entry built(const char* handler) {
  HandlerMaker make = [] {
    return std::static_pointer_cast<ProcessCommand>(std::allocate_shared<T>(HandlerAllocator<T>()));
  };
  ImmediateStep immediate = nullptr;
  // The requires test lets classes without a runAtOnce compile. A class that parses when made
  // keeps a null step, in line with its null `deferred`.
  if constexpr (requires { &T::runAtOnce; })
    if (!kParsesWhenMade<T>) immediate = &T::runAtOnce;
  return Entry{handler, make, true, kParsesWhenMade<T> ? nullptr : make, immediate};
}

Entry unbuilt(const char* handler) {
  // The lambda captures its own copy of the name, so the entry does not depend on the caller's
  // text.
  std::string name = handler;
  return Entry{name, [name] { return std::static_pointer_cast<ProcessCommand>(std::make_shared<UnbuiltControl>(name)); },
               false};
}

Table defaultTable() {
  using N = CommandName;
  Table t;
  t[N::CACHE] = built<CacheControl>("CacheControl");
  t[N::CONTEXT] = built<ContextControl>("ContextControl");
  t[N::CURSOR] = built<CursorControl>("CursorControl");
  t[N::CURTAIN] = built<CurtainControl>("CurtainControl");
  t[N::DATA] = unbuilt("DataControl");
  t[N::DEBUG] = built<DebugControl>("DebugControl");
  t[N::DIALOGUE] = built<DialogueControl>("DialogueControl");
  t[N::SIGNAL] = built<SignalControl>("SignalControl");
  t[N::GAME] = unbuilt("GameControl");
  t[N::KEYBOARD] = built<KeyboardControl>("KeyboardControl");
  t[N::INVENTORY] = built<InventoryControl>("InventoryControl");
  t[N::LAYER] = built<LayerControl>("LayerControl");
  t[N::LAYER_BLEND] = built<LayerBlendControl>("LayerBlendControl");
  t[N::LAYER_SPRITE] = built<LayerSpriteControl>("LayerSpriteControl");
  t[N::LAYER_STATE] = built<LayerStateControl>("LayerStateControl");
  t[N::LAYER_TWEEN] = built<LayerTweenControl>("LayerTweenControl");
  t[N::LIBRARY] = unbuilt("LibraryControl");
  t[N::LOGIC] = built<LogicControl>("LogicControl");
  t[N::MENU] = built<MenuControl>("MenuControl");
  t[N::METHODOLOGY] = built<MethodControl>("MethodControl");
  t[N::NET] = built<NetControl>("NetControl");
  t[N::PROCESS] = built<ProcessControl>("ProcessControl");
  t[N::PUPPET] = built<PuppetControl>("PuppetControl");
  t[N::PUPPET_TWEEN] = built<PuppetTweenControl>("PuppetTweenControl");
  t[N::ROOM] = unbuilt("RoomControl");
  t[N::SCRIPT] = built<ScriptControl>("ScriptControl");
  t[N::SCRIPT_PARSE] = built<ScriptParseControl>("ScriptParseControl");
  t[N::SCROLL] = built<ScrollControl>("ScrollControl");
  t[N::SKIP] = built<SkipControl>("SkipControl");
  t[N::SOUND] = built<SoundControl>("SoundControl");
  t[N::TREE] = unbuilt("TreeControl");
  t[N::UI] = built<UIControl>("UIControl");
  t[N::WAIT] = built<WaitControl>("WaitControl");
  return t;
}

Table& table() {
  static Table t = defaultTable();
  return t;
}

// Scripts repeat their element names: the last name found is tried first.
struct LastFound {
  std::string name;
  // Points into the table. An unordered_map keeps its elements in place when it grows, so adding
  // names does no harm, but erasing an entry or replacing the whole table would leave this
  // dangling.
  const Entry* entry = nullptr;
};
LastFound& lastFound() {
  static LastFound last;
  return last;
}

// Whether a name (NUL-terminated) is the text, read without measuring the name first.
inline bool sameName(const char* name, const std::string& text) {
  const char* t = text.c_str();
  // If the name is the shorter one, its terminating NUL differs from the text here and the loop
  // returns before reading past it.
  for (; *t; ++name, ++t)
    if (*name != *t) return false;
  // Rejects a longer name with the same beginning: for the text "layer" and the name "layerBlend"
  // the loop passes five characters and `B` remains.
  return *name == 0;
}

const Entry* find(std::string_view name) {
  LastFound& last = lastFound();
  if (last.entry && name == last.name) return last.entry;
  const Table& t = table();
  auto it = t.find(name);
  // An entry with an empty maker counts as no handler, so callers can run `make` without testing
  // it.
  const Entry* e = it == t.end() || !it->second.make ? nullptr : &it->second;
  // Only hits are remembered; a miss leaves the previous hit in place, which still holds.
  if (e) {
    last.name.assign(name);
    last.entry = e;
  }
  return e;
}

void reportFailure(std::string_view name, const std::shared_ptr<Process>& process) {
  std::string line = "[CommandFactory] Error while trying to create command \"";
  line += name;
  line += "\"";
  platform::Trace::debug(line);
  // The process's own console is preferred; the registry's is the fallback when there is no
  // process or it has no console. The trace line is written in either case.
  core::IGameDebugger* console = process ? process->gameDebug() : nullptr;
  if (!console)
    if (Registry* r = Registry::current()) console = r->debug();
  if (console) console->echo(line);
}

}  // namespace

std::shared_ptr<ProcessCommand> CommandFactory::create(const platform::XmlRef& element,
                                                       const std::shared_ptr<Process>& process) {
  if (!element.node || element.node.type() != pugi::node_element) return nullptr;
  const std::string_view name = element.node.name();
  const Entry* entry = find(name);
  if (!entry) return nullptr;
  // Covers init() as well as the maker, so a parse that throws also gives null and a report.
  try {
    std::shared_ptr<ProcessCommand> cmd = entry->make();
    // Thrown so that a maker returning null takes the same reporting path as one that throws.
    if (!cmd) throw std::runtime_error("no handler");
    cmd->init(element, process);
    return cmd;
  } catch (...) {
    reportFailure(name, process);
    return nullptr;
  }
}

HandlerMaker CommandFactory::deferredMaker(const platform::XmlRef& element, ImmediateStep* immediate) {
  // Cleared first, so every early return leaves the caller with a null step and not a stale one.
  if (immediate) *immediate = nullptr;
  if (!element.node || element.node.type() != pugi::node_element) return nullptr;
  const char* name = element.node.name();
  // Scripts repeat their element names: the last name found first, without a copy of the name.
  const LastFound& last = lastFound();
  const Entry* entry = last.entry && sameName(name, last.name) ? last.entry : find(name);
  if (!entry || !entry->deferred) return nullptr;
  if (immediate) *immediate = entry->immediate;
  return entry->deferred;
}

std::shared_ptr<ProcessCommand> CommandFactory::create(HandlerMaker maker, platform::XmlRef&& element,
                                                       const std::shared_ptr<Process>& process) {
  try {
    std::shared_ptr<ProcessCommand> cmd = maker();
    if (!cmd) throw std::runtime_error("no handler");
    // Storing the element without a parse is enough, because deferredMaker() offers only classes
    // that inherit ProcessCommand's parse.
    cmd->initTaking(std::move(element), process);
    return cmd;
  } catch (...) {
    reportFailure(element.node.name(), process);
    return nullptr;
  }
}

std::string CommandFactory::handlerName(std::string_view element) {
  const Entry* e = find(element);
  return e ? e->handler : std::string();
}

bool CommandFactory::isBuilt(std::string_view element) {
  const Entry* e = find(element);
  return e && e->built;
}

std::vector<std::string> CommandFactory::unbuiltElements() {
  std::vector<std::string> out;
  for (std::string_view name : CommandName::ALL) {
    const Entry* e = find(name);
    // Names without an entry, such as the wrappers, are left out, and a name installed by
    // setHandler() outside the vocabulary is not seen by this loop.
    if (e && !e->built) out.emplace_back(name);
  }
  return out;
}

void CommandFactory::setHandler(std::string_view element, std::string handlerClass, Maker maker, bool isBuilt) {
  // Has to come before the erase or overwrite below, since the memo may point at the very entry
  // being changed.
  lastFound() = {};
  Table& t = table();
  if (!maker) {
    auto it = t.find(element);
    if (it != t.end()) t.erase(it);
    return;
  }
  // `deferred` and `immediate` fall back to null, so a replaced name no longer uses the built-in
  // class's shortcut and its handler is made by `maker` alone.
  t[std::string(element)] = Entry{std::move(handlerClass), std::move(maker), isBuilt};
}

void CommandFactory::restoreDefaults() {
  lastFound() = {};
  table() = defaultTable();
}

}  // namespace vintrel::control
