/*
 * Turns start information and a settings file into one parameter table, then applies that table to
 * the record stores, the tween core, SystemParams and this object's own fields. load() fixes the
 * order: loader parameters are gathered first, so the file can only fill names still free, then
 * _configure() reads the merged table, and the ready event goes out last. The instance, the quit
 * strategy and the full-screen state live in function-local statics that resetInstance() puts back
 * together. Quit, full-screen and scaling permissions are worked out from HostInfo at each call,
 * not stored.
 */
#include "player/system/game_system.h"

#include <exception>
#include <utility>

#include "platform/files.h"
#include "platform/trace.h"
#include "player/events/system_event.h"
#include "player/fileio/fileio.h"
#include "player/core/key_table.h"
#include "player/system/host_info.h"
#include "player/system/settings_file.h"
#include "player/system/system_params.h"
#include "player/tween/tween_core.h"
#include "utils/encrypt_util.h"

namespace vintrel::system {

namespace {

using platform::Trace;

// The slot is made on first use, so a call during static initialisation finds it ready.
std::shared_ptr<GameSystem>& instanceSlot() {
  static std::shared_ptr<GameSystem> instance;
  return instance;
}

std::string inQuotes(std::string_view s) {
  std::string out = "\"";
  out.append(s);
  out += '"';
  return out;
}

}  // namespace

// The token lets std::make_shared use a public constructor while code outside the class cannot
// create the argument it needs.
GameSystem::GameSystem(Enforcer) {}
GameSystem::~GameSystem() = default;

std::shared_ptr<GameSystem> GameSystem::getInstance() {
  std::shared_ptr<GameSystem>& slot = instanceSlot();
  // The instance must be owned by a shared_ptr from the start, because _sendReady() calls
  // shared_from_this().
  if (!slot) slot = std::make_shared<GameSystem>(Enforcer{});
  return slot;
}

void GameSystem::resetInstance() {
  // Moved out first, so a destructor that reaches getInstance() finds the slot empty.
  std::shared_ptr<GameSystem> old = std::move(instanceSlot());
  instanceSlot().reset();
  // Gives up only the slot's share: a caller that still holds the old instance keeps it alive, but
  // sees the class-wide settings put back below.
  old.reset();
  SystemParams::reset();
  quitSlot().reset();
  fullScreenDisplayStateSlot() = core::FullScreenDisplayState::FullScreen;
}

core::FullScreenDisplayState& GameSystem::fullScreenDisplayStateSlot() {
  static core::FullScreenDisplayState state = core::FullScreenDisplayState::FullScreen;
  return state;
}

std::shared_ptr<core::Quit>& GameSystem::quitSlot() {
  static std::shared_ptr<core::Quit> strategy;
  return strategy;
}

// ---------------------------------------------------------------------------------------------
// What the host allows

bool GameSystem::localHost() const {
  // False until load() has stored the start information. An address shorter than five characters
  // needs no separate check, as compare() takes only the characters present and finds them
  // unequal.
  return startInfo_ && startInfo_->url.compare(0, 5, "file:") == 0;
}

bool GameSystem::quitEnabled() const {
  const std::string& type = HostInfo::playerType();
  return type == PlayerType::STAND_ALONE || type == PlayerType::DESKTOP;
}

// BrowserControl may go full screen but may neither quit nor show all; External and unknown type
// names are refused all three.
bool GameSystem::fullScreenEnabled() const {
  const std::string& type = HostInfo::playerType();
  return type == PlayerType::STAND_ALONE || type == PlayerType::DESKTOP || type == PlayerType::PLUG_IN ||
         type == PlayerType::BROWSER_CONTROL;
}

bool GameSystem::showAllEnabled() const {
  const std::string& type = HostInfo::playerType();
  if (type == PlayerType::STAND_ALONE || type == PlayerType::DESKTOP) return true;
  // For a plug-in the answer stays false until _configure() has read the staticWindow setting.
  if (type == PlayerType::PLUG_IN) return staticWindow_;
  return false;
}

bool GameSystem::hasParam(const std::string& param) const { return params_.find(param) != params_.end(); }

// The default replaces only a missing name; a parameter that is present but empty comes back as
// "".
std::string GameSystem::getParam(const std::string& param, const std::string& defaultValue) const {
  auto it = params_.find(param);
  return it != params_.end() ? it->second : defaultValue;
}

// Missing and empty look alike here, which lets _configure() read its keys without testing for
// them first.
std::string GameSystem::_param(std::string_view key) const {
  auto it = params_.find(key);
  return it != params_.end() ? it->second : std::string();
}

// ---------------------------------------------------------------------------------------------
// Quitting

void GameSystem::quit() {
  if (quitEnabled()) runQuitStrategy();
}

void GameSystem::runQuitStrategy() {
  std::shared_ptr<core::Quit>& slot = quitSlot();
  // The fallback goes into the slot itself, so quitStrategy() returns it from then on instead of
  // null.
  if (!slot) slot = std::make_shared<core::Quit>();
  std::shared_ptr<core::Quit> strategy = slot;  // alive even if the call installs another
  strategy->call();
}

void GameSystem::setQuit(std::shared_ptr<core::Quit> method) {
  if (method) quitSlot() = std::move(method);
}

std::shared_ptr<core::Quit> GameSystem::quitStrategy() { return quitSlot(); }

void GameSystem::setFullScreenDisplayState(core::FullScreenDisplayState state) {
  fullScreenDisplayStateSlot() = state;
}

// ---------------------------------------------------------------------------------------------
// Start-up

void GameSystem::setGameFolder(const platform::GameFolder* folder) {
  if (!folder) {
    reader_ = nullptr;
    return;
  }
  // A folder is wrapped as an ordinary reader, so this method and setTextReader() replace each
  // other's choice and the last call wins.
  reader_ = [folder](std::string_view path) { return folder->readText(path); };
}

void GameSystem::setTextReader(TextReader reader) { reader_ = std::move(reader); }

void GameSystem::load(const core::StartInfo& info, const core::StartInfo* parentInfo) {
  if (loaded_) {
    Trace::warning("[GameSystem] The settings are loaded already; load is ignored.");
    return;
  }
  // Set before the work starts, so a listener that calls load() again from the ready event is
  // turned away. It therefore means that loading was begun, not that the file was read.
  loaded_ = true;
  try {
    startInfo_ = info;
    params_ = ParamTable(info.parameters.begin(), info.parameters.end());
    if (parentInfo) {
      // Assignment overwrites: an own "lang" of "en" and a host "lang" of "de" give "de", and a
      // "lang" element in the settings file is then skipped.
      for (const auto& [name, value] : parentInfo->parameters) params_[name] = value;
    }
    _readSettingsFile();
  } catch (const std::exception& e) {
    Trace::error(std::string("[GameSystem] The settings could not be read: ") + e.what());
  } catch (...) {
    Trace::error("[GameSystem] The settings could not be read.");
  }
  // Guarded separately from the reading, so after a failure there the parameters gathered so far
  // are still applied. If a step in here throws, the settings applied before it stay and the later
  // ones are not reached.
  try {
    _configure();
  } catch (const std::exception& e) {
    Trace::error(std::string("[GameSystem] The settings could not be applied: ") + e.what());
  } catch (...) {
    Trace::error("[GameSystem] The settings could not be applied.");
  }
  _sendReady();
}

void GameSystem::_readSettingsFile() {
  // Only loader parameters can name the file, since the table holds nothing else yet; a systemXML
  // element inside the file comes too late to redirect the read.
  const std::string requested = getParam(SystemParams::SYSTEM_XML, SystemParams::DEFAULT_SYSTEM_XML);
  std::optional<std::string> path = platform::resolveGamePath("", requested);
  if (!path) {
    Trace::warning("[GameSystem] The settings file path " + inQuotes(requested) +
                   " is refused; the defaults apply.");
    return;
  }
  std::optional<std::string> text = reader_ ? reader_(*path) : std::nullopt;
  if (!text) {
    Trace::warning("[GameSystem] The settings file " + inQuotes(*path) + " could not be read; the defaults apply.");
    return;
  }
  std::string why;
  // Empty and Malformed are returned before an entry is added, so in both cases params_ still
  // holds just the loader parameters.
  switch (SettingsFile::addSettings(*text, params_, nullptr, &why)) {
    case SettingsFile::Result::Read:
      break;
    case SettingsFile::Result::Empty:
      Trace::warning("[GameSystem] The settings file " + inQuotes(*path) + " is empty; the defaults apply.");
      break;
    case SettingsFile::Result::Malformed:
      Trace::warning("[GameSystem] The settings file " + inQuotes(*path) +
                     " is not well-formed markup (" + why + "); the defaults apply.");
      break;
  }
}

void GameSystem::_configure() {
  using P = SystemParams;
  auto text = [this](const char* key) { return _param(key); };
  // A flag has no "unset" result: a missing setting switches it off, whatever the field held
  // before.
  auto flag = [this](const char* key) { return SettingsFile::parseFlag(_param(key)); };
  // The number and colour readers write only when there is a usable value; otherwise the field
  // keeps what it had.
  auto seconds = [this](const char* key, double& field) {
    if (auto v = SettingsFile::parseSeconds(_param(key))) field = *v;
  };
  auto integer = [this](const char* key, std::int32_t& field) {
    if (auto v = SettingsFile::parseInteger(_param(key))) field = *v;
  };
  auto color = [this](const char* key, std::uint32_t& field) {
    if (auto v = SettingsFile::parseColor(_param(key))) field = *v;
  };

  // 1. Record stores: the factory refuses a kind it does not know (the installed application's
  //    factory keeps its application-storage kind whatever is asked).
  fileio::FileIO::setMethod(text(P::FILE_IO_TYPE));
  fileio::FileIO::setServicePath(text(P::FILE_IO_SERVICE));

  // 2. Tween back end: any other name leaves the current one.
  const std::string engine = text(P::TWEEN_ENGINE);
  // The name in SystemParams and the engine in TweenCore change behind one test, so an unknown
  // name changes neither.
  if (engine == P::TWEEN_LILT || engine == P::TWEEN_DRIFT || engine == P::TWEEN_SURGE) {
    P::tweenEngine = engine;
    tween::TweenCore::setEngine(engine);
  }

  // 3. Verb selector form.
  const std::string mode = text(P::ACTION_MODE);
  if (mode == P::ACTION_MODE_DYNAMIC || mode == P::ACTION_MODE_STATIC) P::actionSelectMode = mode;

  // 4. Static window and legal text; the language setting has no effect.
  staticWindow_ = flag(P::STATIC_WINDOW);
  legalText_ = text(P::LEGAL_TEXT);

  // 5. Base addresses.
  if (auto base = SettingsFile::parseBaseAddress(text(P::MEDIA_BASE_URL), "lib", P::MEDIA_BASE_URL)) {
    P::mediaBaseURL = *base;
  }
  if (auto base = SettingsFile::parseBaseAddress(text(P::XML_BASE_URL), "xml", P::XML_BASE_URL)) {
    P::xmlBaseURL = *base;
  }

  // 6. Data-file caching, and the data-text cipher's key (its value never goes to a trace line).
  P::allowXMLCache = flag(P::ALLOW_XML_CACHE);
  const std::string key = text(P::CIPHER_KEY);
  if (!key.empty()) {
    // keyBytes() serves only as a test here; what is stored is the key's text. An empty setting is
    // passed over without a warning.
    if (utils::EncryptUtil::keyBytes(key)) {
      P::cipherKey = key;
    } else {
      Trace::warning("[GameSystem] The setting cipherKey is not a usable key; the default key applies.");
    }
  }

  // 7. Interface-layer settings.
  seconds(P::ACTION_SHOW_TIME, P::actionShowSeconds);
  seconds(P::ACTION_HIDE_TIME, P::actionHideSeconds);
  color(P::CONTEXT_OFF_COLOR, P::contextOffColor);
  color(P::CONTEXT_ON_COLOR, P::contextOnColor);
  color(P::CURTAIN_COLOR, P::curtainColor);
  seconds(P::INVENTORY_SHOW_TIME, P::inventoryShowSeconds);
  seconds(P::INVENTORY_HIDE_TIME, P::inventoryHideSeconds);
  // Copied unchecked, so a missing setting leaves an empty mode.
  P::inventoryDisplayMode = text(P::INVENTORY_MODE);
  P::inventoryTouchEnabled = flag(P::INVENTORY_TOUCH);
  seconds(P::SUBTITLE_SHOW_TIME, P::subtitleShowSeconds);
  seconds(P::SUBTITLE_HIDE_TIME, P::subtitleHideSeconds);
  integer(P::SUBTITLE_PADDING, P::subtitlePadding);
  integer(P::SUBTITLE_OVERHEAD, P::subtitleOverhead);
  color(P::TREE_OFF_COLOR, P::treeOffColor);
  color(P::TREE_ON_COLOR, P::treeOnColor);
  P::menuSubtitleOption = flag(P::MENU_SUBTITLE);
  P::menuSubtitleSpeedOption = flag(P::MENU_SUBTITLE_SPEED);
  P::menuVoiceOption = flag(P::MENU_VOICE);
  P::menuFullScreenOption = flag(P::MENU_FULLSCREEN);
  P::menuGraphicsQualityOption = flag(P::MENU_GRAPHICS_QUALITY);
  P::menuHelpEnabled = flag(P::MENU_HELP);
  P::menuHelpText = text(P::MENU_HELP_TEXT);

  // 8. Skip keys.
  _configureSkipKeys();
}

void GameSystem::_configureSkipKeys() {
  // Must be settled before the dialogue key, because mouse skipping copies skipKeyCode_ below.
  const std::string skip = _param(SystemParams::SKIP_CONTROL);
  if (core::KeyTable::hasKeyValue(skip)) skipKeyCode_ = core::KeyTable::getKeyCode(skip);
  const std::string dia = _param(SystemParams::SKIP_DIALOGUE_CONTROL);
  if (dia == SystemParams::SKIP_BY_MOUSE) {
    // With the skip key still at 9, mouse skipping also moves the dialogue key from 32 to 9. A
    // dialogue name that matches neither branch leaves 32 and no mouse skip.
    diaSkipKeyCode_ = skipKeyCode_;
    diaMouseSkip_ = true;
  } else if (core::KeyTable::hasKeyValue(dia)) {
    diaSkipKeyCode_ = core::KeyTable::getKeyCode(dia);
    diaMouseSkip_ = false;
  }
}

void GameSystem::_sendReady() {
  // A listener may drop the instance (a test tearing its registry down); keep it alive.
  std::shared_ptr<EventDispatcher> self = shared_from_this();
  events::SystemEvent ready(events::SystemEvent::SYSTEM_READY);
  dispatchEvent(ready);
}

}  // namespace vintrel::system
