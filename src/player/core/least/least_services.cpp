/*
 * Answers the system, model, library, sound and controller interfaces with enough behaviour for
 * start-up to run through. The load() methods of the system, model and library send their ready or
 * complete event before returning, so listeners must be attached beforehand. The controller
 * forwards to the cache, display, system and interface layers, and gives an empty or neutral
 * answer when the one it needs is absent. Listing, saving, exporting and importing games pass
 * through menuAccess() first, while scripts, dialogue and logic expressions end in a trace
 * warning.
 */
#include "player/core/least/least_services.h"

#include <algorithm>

#include "events/vintrel_event.h"
#include "platform/stage.h"
#include "platform/trace.h"
#include "player/core/igame_display.h"
#include "player/core/ikeyboard_input.h"
#include "player/core/iroom_display.h"
#include "player/core/iui_layers.h"
#include "player/events/model_event.h"
#include "player/fileio/igame_cache.h"

namespace vintrel::core {

using platform::Trace;

// ------------------------------------------------------------------ system

bool LeastGameSystem::localHost() const { return own_.url.rfind("file:", 0) == 0; }

// The default is for a missing name only; a parameter that is present but empty comes back empty.
std::string LeastGameSystem::getParam(const std::string& param, const std::string& defaultValue) const {
  auto it = params_.find(param);
  return it == params_.end() ? defaultValue : it->second;
}

void LeastGameSystem::quit() {
  if (!quitEnabled()) return;
  // A strategy given through setQuit() is used as it stands; otherwise a plain Quit is made on the
  // first call and kept for later ones.
  if (!quit_) quit_ = std::make_shared<Quit>();
  quit_->call();
}

void LeastGameSystem::load(const StartInfo& info, const StartInfo* parentInfo) {
  own_ = info;
  params_ = info.parameters;
  // The parent's values are written over the own ones: lang=en here and lang=fr in the parent
  // gives fr, while names that only one side has are kept. own_ is not changed by the merge.
  if (parentInfo)
    for (const auto& [k, v] : parentInfo->parameters) params_[k] = v;
  Trace::debug("[LeastGameSystem] settings file not read; loader parameters and defaults apply.");
  dispatchEvent(SYSTEM_READY);
}

// ------------------------------------------------------------------ model

void LeastGameModel::load() {
  Trace::debug("[LeastGameModel] global game file not read; the game model is empty.");
  events::ModelEvent e(events::ModelEvent::MODEL_READY);
  dispatchEvent(e);
}

// ------------------------------------------------------------------ library

std::string LeastGameLibrary::getUniqueLoaderName() { return "load" + std::to_string(++counter_); }

namespace {
// The list's entries that name library files, blanks removed, each once, in order.
std::vector<std::string> parseList(const std::string& csv) {
  std::string text;
  for (char c : csv)
    if (c != ' ') text += c;
  std::vector<std::string> out;
  size_t start = 0;
  // The bound is <= so that a trailing comma ends in one empty entry, which the length test
  // rejects. "a.alb,x.txt,a.alb" gives just a.alb: x.txt has another ending and the second a.alb
  // is a duplicate.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string entry = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // The length is tested first because size() - 4 would wrap around for a shorter entry.
    if (entry.size() >= 4 && entry.compare(entry.size() - 4, 4, ".alb") == 0 &&
        std::find(out.begin(), out.end(), entry) == out.end())
      out.push_back(entry);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}
}  // namespace

void LeastGameLibrary::load(const std::string& loadName, const std::string& csv) {
  auto files = parseList(csv);
  if (!files.empty()) {
    std::string list;
    for (const auto& f : files) list += (list.empty() ? "" : ", ") + f;
    Trace::warning("[LeastGameLibrary] asset libraries cannot be loaded yet; not loaded: " + list);
  }
  // COMPLETE is sent even for an empty list or when files were skipped, so a caller waiting on
  // this load name can go on.
  platform::Event e(loadEventType(loadName, COMPLETE));
  dispatchEvent(e);
}

// The event type is built from the loader name just as load() builds it, so both calls must use
// the same name. Add the handler before load(), which sends COMPLETE inside the call.
platform::ListenerId LeastGameLibrary::addLoadListener(const std::string& loaderName, const std::string& event,
                                                       platform::EventListener handler) {
  return addEventListener(loadEventType(loaderName, event), std::move(handler));
}

// The id alone picks the listener; the loader name and event are not looked at.
void LeastGameLibrary::removeLoadListener(const std::string&, const std::string&, platform::ListenerId id) {
  removeEventListener(id);
}

// True only when the list names no .alb file, since no library is ever held; an empty list
// therefore counts as satisfied.
bool LeastGameLibrary::hasAllLibraries(const std::string& csv) const { return parseList(csv).empty(); }

// ------------------------------------------------------------------ sound

void LeastGameSound::setChannel1(const std::string& address) {
  // Without a library no address yields a sound, so the channel has no tune.
  if (address != channel1_) channel1_.clear();
}

// As with channel 1, a different address empties the channel and is not itself stored; the same
// address changes nothing.
void LeastGameSound::setChannel2(const std::string& address) {
  if (address != channel2_) channel2_.clear();
}

// ------------------------------------------------------------------ controller

void LeastGameController::load() {
  if (loaded_) return;
  // Set before the menu is shown, so a nested load() returns at once and the stage listener is not
  // added twice.
  loaded_ = true;
  if (platform::Stage* s = stage()) {
    scriptListener_ = listenOn(*s, events::VintrelEvent::SCRIPT, [this](platform::Event& e) {
      auto* ve = e.as<events::VintrelEvent>();
      if (ve && ve->hasScript()) processXML(ve->script(), ve->branchProcess());
    });
  }
  // The default start-up script: show the game menu.
  if (IGameMenu* menu = uiGameMenu()) menu->show(false);
}

void LeastGameController::process(const std::shared_ptr<model::Action>&, bool) {
  Trace::warning("[LeastGameController] scripts cannot run yet; action not run.");
}

void LeastGameController::processXML(const platform::XmlRef& xml, bool) {
  if (!xml) return;
  Trace::warning("[LeastGameController] scripts cannot run yet; script not run.");
}

// The gate for game operations: false while there is no menu layer, otherwise the layer's own
// answer.
bool LeastGameController::menuAccess() const {
  IGameMenu* menu = uiGameMenu();
  return menu && menu->allowMenuAccess();
}

std::vector<std::string> LeastGameController::savedGames() const {
  std::vector<std::string> out;
  if (!menuAccess() || !gameCache()) return out;
  // A null list gives the same empty result as having no access or no cache.
  if (auto list = gameCache()->savedGamesList())
    for (const auto& v : *list) out.push_back(v.toText());
  return out;
}

bool LeastGameController::hasContinueGame() const { return gameCache() && gameCache()->hasAutoSave(); }

void LeastGameController::continueGame() {
  if (menuAccess()) Trace::warning("[LeastGameController] games cannot be played yet.");
}
void LeastGameController::newGame() {
  if (menuAccess()) Trace::warning("[LeastGameController] games cannot be played yet.");
}
void LeastGameController::loadGame(unsigned) {
  if (menuAccess()) Trace::warning("[LeastGameController] games cannot be played yet.");
}
void LeastGameController::saveGame(unsigned slot, const std::string& name) {
  if (menuAccess() && gameCache()) gameCache()->saveData(static_cast<int>(slot), name);
}
void LeastGameController::clearGame(unsigned slot) {
  if (gameCache()) gameCache()->clearData(static_cast<int>(slot));
}

// Without access, cache or session data the result is an empty object instead of null, so callers
// need no separate null case.
utils::ObjectPtr LeastGameController::exportGame() {
  if (!menuAccess() || !gameCache()) return utils::makeObject();
  auto data = gameCache()->getSessionData();
  return data ? data : utils::makeObject();
}

void LeastGameController::importGame(const utils::ObjectPtr& data, unsigned index, const std::string& name) {
  if (menuAccess() && gameCache() && data) gameCache()->importData(data, static_cast<int>(index), name);
}

bool LeastGameController::hasCacheVar(const std::string& field) const {
  return gameCache() && gameCache()->getSessionVars().hasValue(field);
}

std::string LeastGameController::getCacheVar(const std::string& field) const {
  if (!gameCache()) return "";
  utils::Value v = gameCache()->getSessionVars().getValue(field);
  return v.isNull() ? "" : v.toText();
}

void LeastGameController::setCacheVar(const std::string& field, const std::string& value) {
  if (gameCache()) gameCache()->getSessionVars().setValue(field, value);
}

// The expression is not looked at; the answer is false for each one.
bool LeastGameController::logicEval(const std::string&) {
  Trace::warning("[LeastGameController] logic expressions cannot be evaluated yet.");
  return false;
}

void LeastGameController::playDialogue(const platform::XmlRef& xml) {
  if (xml) Trace::warning("[LeastGameController] dialogue cannot play yet.");
}

// Ends at the empty object both without a selector and when the selector has no target properties.
utils::ObjectPtr LeastGameController::getActionTargetInfo() const {
  if (IActionSelector* s = uiActionSelector())
    if (auto p = s->actionTargetProps()) return p;
  return utils::makeObject();
}

std::shared_ptr<platform::DisplayObject> LeastGameController::window() const {
  IGameDisplay* d = gameDisplay();
  return d ? d->shared() : nullptr;
}

int LeastGameController::windowWidth() const { return gameDisplay() ? gameDisplay()->displayWidth() : 0; }
int LeastGameController::windowHeight() const { return gameDisplay() ? gameDisplay()->displayHeight() : 0; }
bool LeastGameController::quitEnabled() const { return gameSystem() && gameSystem()->quitEnabled(); }
void LeastGameController::quit() {
  if (gameSystem()) gameSystem()->quit();
}
std::string LeastGameController::legalText() const { return gameSystem() ? gameSystem()->legalText() : ""; }
bool LeastGameController::hasAcceptedLegal() const { return gameCache() && gameCache()->hasAcceptedLegal(); }
void LeastGameController::setHasAcceptedLegal(bool value) {
  if (gameCache()) gameCache()->setHasAcceptedLegal(value);
}
bool LeastGameController::hasSelectedLanguage() const { return gameCache() && gameCache()->hasSelectedLanguage(); }
void LeastGameController::setHasSelectedLanguage(bool value) {
  if (gameCache()) gameCache()->setHasSelectedLanguage(value);
}
bool LeastGameController::fullScreenEnabled() const { return gameSystem() && gameSystem()->fullScreenEnabled(); }
std::string LeastGameController::fullScreenMode() const {
  return gameCache() ? gameCache()->fullScreenMode() : "off";
}
// Goes to the display only; fullScreenMode() reads the cache, which this method does not write
// itself.
void LeastGameController::setFullScreenMode(const std::string& mode) {
  if (gameDisplay()) gameDisplay()->setFullScreenMode(mode);
}
std::string LeastGameController::graphicsQuality() const {
  return gameCache() ? gameCache()->graphicsQuality() : "best";
}
// The cache takes the value that graphicsQuality() reads back and the display is told separately;
// either step is skipped on its own when its service is missing.
void LeastGameController::setGraphicsQuality(const std::string& quality) {
  if (gameCache()) gameCache()->setGraphicsQuality(quality);
  if (gameDisplay()) gameDisplay()->setGraphicsQuality(quality);
}
// Empty text stands both for no cache and for a null language value.
std::string LeastGameController::language() const {
  if (!gameCache()) return "";
  utils::Value v = gameCache()->language();
  return v.isNull() ? "" : v.toText();
}
void LeastGameController::setLanguage(const std::string& language) {
  if (gameCache()) gameCache()->setLanguage(language);
}
bool LeastGameController::keyboardEnabled() const { return uiKeyboard() && uiKeyboard()->enabled(); }
void LeastGameController::setKeyboardEnabled(bool value) {
  if (uiKeyboard()) uiKeyboard()->setEnabled(value);
}

}  // namespace vintrel::core
