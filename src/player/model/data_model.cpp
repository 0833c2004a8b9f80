/*
 * Binds a model to the game state, sends its notices and picks texts by language. Binding
 * subscribes to the store's "cacheRefresh" and then runs the virtual refresh(), so an override
 * that sets `_cache` is called at bind time and again at every refresh notice. The language key is
 * one value shared by the whole program.
 */
#include "player/model/data_model.h"

#include "player/events/model_event.h"
#include "player/fileio/igame_cache.h"
#include "player/model/model_util.h"

namespace vintrel::model {

using events::ModelEvent;

namespace {
// A static inside the function is built at the first call, so models made during static
// initialisation find it ready.
std::string& languageKeySlot() {
  static std::string key = "en";
  return key;
}
}  // namespace

DataModel::DataModel(std::string id) : _id(std::move(id)) {}

DataModel::~DataModel() = default;

void DataModel::setCacheEnabled(bool value) {
  // Without this guard, binding twice would refresh the model twice.
  if (value == _cacheEnabled) return;
  _cacheEnabled = value;
  if (value) {
    // The store's listener holds no reference to the model: the subscription goes with it.
    if (fileio::IGameCache* store = gameCache())
      _refreshListener = store->subscribe(ModelEvent::CACHE_REFRESH, [this](platform::Event&) { refresh(); });
    refresh();
  } else {
    _refreshListener.reset();
    _cache = fileio::Cache();
  }
}

void DataModel::update() { _notify(ModelEvent::UPDATE_DISPLAY); }

void DataModel::_notify(const char* type) {
  // Model notices do not bubble: with no listener on the model nobody can hear them.
  if (!hasEventListener(type)) return;
  ModelEvent e(type);
  dispatchEvent(e);
}

void DataModel::refresh() { update(); }

void DataModel::parse(const platform::XmlRef&) { _loaded = true; }

const std::string& DataModel::languageKey() { return languageKeySlot(); }
void DataModel::setLanguageKey(std::string key) { languageKeySlot() = std::move(key); }

std::string DataModel::_selectLanguage(pugi::xml_node element) {
  if (!element) return "";
  const std::string& key = languageKeySlot();
  // With key "fr" and children `en` and `de`, in that order, the lookup fails and the text of `en`
  // is returned.
  if (!key.empty())
    if (pugi::xml_node child = firstChildNamed(element, key.c_str())) return contentText(child);
  pugi::xml_node first = element.first_child();
  return first ? contentText(first) : "";
}

fileio::Cache DataModel::_sessionNamespace(std::string_view path) const {
  fileio::IGameCache* store = gameCache();
  if (!store) return fileio::Cache();
  return store->getSession().getNamespace(path);
}

}  // namespace vintrel::model
