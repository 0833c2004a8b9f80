#pragma once
// The base of every object of the game model, and the sets that create models on demand by id.
//
// A model has an id, may be bound to its own namespace of the game state (`cacheEnabled`), picks
// texts by language and sends "updateDisplay" when it changed. A bound model listens for the
// store's "cacheRefresh" without the store keeping it alive, and refreshes itself in the order
// in which the models were bound (parents before the parts that take their namespace from them).
//
// Models are always held by std::shared_ptr and made with their class's create(): binding and
// the first refresh run there, after construction, so that overrides take part.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/events.h"
#include "platform/markup.h"
#include "player/core/vp_dispatcher.h"
#include "player/fileio/cache.h"

namespace vintrel::model {

class DataModel : public core::VPDispatcher {
 public:
  explicit DataModel(std::string id = "");
  ~DataModel() override;

  const std::string& id() const { return _id; }
  // The view of the model's namespace in the current game state; a view onto nothing until the
  // model is bound.
  const fileio::Cache& cache() const { return _cache; }

  bool cacheEnabled() const { return _cacheEnabled; }
  // true: listen for "cacheRefresh" and refresh at once; false: stop listening, drop the view.
  void setCacheEnabled(bool value);

  // Releases the model's parts; the base does nothing.
  virtual void destroy() {}
  // Sends "updateDisplay" from the model.
  virtual void update();
  // Re-reads the model from the game state; the base only calls update().
  virtual void refresh();
  // Reads the model from its data element; the base only sets the loaded flag.
  virtual void parse(const platform::XmlRef& element);
  // The loaded flag: the model's data element has been read.
  bool isParsed() const { return _loaded; }

  // The language key shared by every model ("en" at start): the name of the language child
  // that texts are taken from.
  static const std::string& languageKey();
  static void setLanguageKey(std::string key);
  // The text of a language-keyed element: the child named by the language key, else the first
  // child whatever its name, else "" (also for no element).
  static std::string _selectLanguage(pugi::xml_node element);

 protected:
  // The namespace of that path in the store's current game state, created when missing; a view
  // onto nothing without a store.
  fileio::Cache _sessionNamespace(std::string_view path) const;
  // Sends a model notice of that type on the model.
  void _notify(const char* type);

  std::string _id;
  fileio::Cache _cache;
  bool _cacheEnabled = false;
  bool _loaded = false;

 private:
  platform::Subscription _refreshListener;
};

// Models of one kind, created on demand by id; the list keeps the order of creation.
template <class T>
class DataModelSet {
 public:
  using Ptr = std::shared_ptr<T>;
  using Factory = std::function<Ptr(const std::string&)>;

  DataModelSet() : _factory([](const std::string& id) { return T::create(id); }) {}
  explicit DataModelSet(Factory factory) : _factory(std::move(factory)) {}

  // The model of that id; with create, a new one (entered in the map, appended to the list)
  // when there is none, otherwise null.
  Ptr getModel(const std::string& id, bool create = true) {
    auto it = _map.find(id);
    if (it != _map.end()) return it->second;
    if (!create) return nullptr;
    Ptr model = _factory(id);
    if (!model) return nullptr;
    _map.emplace(id, model);
    _list.push_back(model);
    return model;
  }
  Ptr getModelAt(int index) const {
    if (index < 0 || index >= static_cast<int>(_list.size())) return nullptr;
    return _list[static_cast<std::size_t>(index)];
  }
  // Takes the model out of the map and the list without destroying it.
  Ptr removeModel(const std::string& id) {
    auto it = _map.find(id);
    if (it == _map.end()) return nullptr;
    Ptr model = it->second;
    _map.erase(it);
    _list.erase(std::remove(_list.begin(), _list.end(), model), _list.end());
    return model;
  }
  bool contains(const std::string& id) const { return _map.count(id) != 0; }
  const std::vector<Ptr>& contents() const { return _list; }
  int numModels() const { return static_cast<int>(_list.size()); }

  // For each child element of that name, in document order: the model of its id (created), then
  // that model's parse.
  void parse(const platform::XmlDocPtr& doc, pugi::xml_node parent, std::string_view childName) {
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_element || childName != c.name()) continue;
      if (Ptr model = getModel(c.attribute("id").value())) model->parse(platform::XmlRef{doc, c});
    }
  }

  // Ascending order of a property of each model: numbers as numbers, texts as texts. Models with
  // equal values keep their order.
  template <class Key>
  void sortModelsBy(Key key) {
    std::stable_sort(_list.begin(), _list.end(), [&](const Ptr& a, const Ptr& b) { return key(*a) < key(*b); });
  }

  void destroy() {
    std::vector<Ptr> list = std::move(_list);
    _list.clear();
    _map.clear();
    for (auto& m : list) m->destroy();
  }

 private:
  Factory _factory;
  std::unordered_map<std::string, Ptr> _map;
  std::vector<Ptr> _list;
};

}  // namespace vintrel::model
