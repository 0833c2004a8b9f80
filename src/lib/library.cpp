#include "lib/library.h"

#include "platform/trace.h"

namespace vintrel::lib {

using media::SymbolClassPtr;
using media::TraceWording;
using platform::Trace;

Library::Library(std::string className, TraceWording wording)
    : platform::MovieClip(std::make_shared<platform::Timeline>(1)), _className(std::move(className)), _wording(wording) {
  // A library never animates.
  stop();
}

Library::~Library() = default;

void Library::_trace(const char* clipLine, const char* soundLine, bool sound, const media::SymbolClass& cls,
                     const std::string& id) const {
  const char* prefix = sound ? soundLine : clipLine;
  if (!prefix || !Trace::enabled(platform::TraceLevel::Debug)) return;
  Trace::debug(std::string(prefix) + cls.textForm() + " id: " + id);
}

std::optional<std::string> Library::addClip(const SymbolClassPtr& cls, const std::string& id) {
  if (!cls) return std::nullopt;
  switch (_wording) {
    case TraceWording::A:
      _trace("A ver si veo algo: class: ", nullptr, false, *cls, id);
      break;
    case TraceWording::B:
      _trace("Codigo en proyecto: ", nullptr, false, *cls, id);
      break;
    case TraceWording::C:
      _trace("Codigo en library pasillo: ", nullptr, false, *cls, id);
      break;
    case TraceWording::Silent:
      break;
  }
  if (validationMode) {
    media::SymbolInstance inst;
    try {
      inst = cls->instantiate();
    } catch (...) {
    }
    if (!inst.clip) return cls->textForm() + " is not a valid Clip.";
  }
  _addClassTo(_clips, cls, id);
  return std::nullopt;
}

std::optional<std::string> Library::addSound(const SymbolClassPtr& cls, const std::string& id) {
  if (!cls) return std::nullopt;
  if (_wording == TraceWording::A) _trace(nullptr, "Esto es un sonido: ", true, *cls, id);
  if (validationMode) {
    media::SymbolInstance inst;
    try {
      inst = cls->instantiate();
    } catch (...) {
    }
    if (!inst.sound) return cls->textForm() + " is not a valid Sound.";
  }
  _addClassTo(_sounds, cls, id);
  return std::nullopt;
}

std::optional<std::string> Library::addXML(const platform::XmlDocPtr& doc, const std::string& id) {
  if (validationMode && !doc) return "XML \"" + id + "\" is not a valid XML structure.";
  _xml[id] = doc;
  return std::nullopt;
}

void Library::_addClassTo(Store& store, const SymbolClassPtr& cls, const std::string& id) {
  // Without an id, the unqualified class name.
  std::string_view key = cls->name();
  if (!id.empty()) key = _ids.emplace_back(id);
  // Registration lists mostly run in key order: a key after the last goes in at the end.
  if (store.empty() || std::prev(store.end())->first < key) {
    store.emplace_hint(store.end(), key, cls);
    return;
  }
  auto it = store.lower_bound(key);
  if (it == store.end() || it->first != key) {
    store.emplace_hint(it, key, cls);
    return;
  }
  // The key now names text that the new entry keeps.
  auto node = store.extract(it);
  node.key() = key;
  node.mapped() = cls;
  store.insert(std::move(node));
}

bool Library::runRegistrationList(const std::vector<Registration>& list) {
  if (_registered) return true;
  _registered = true;
  for (const auto& r : list) {
    std::optional<std::string> error;
    switch (r.kind) {
      case media::RegistrationDef::Kind::Clip:
        error = addClip(r.cls, r.id);
        break;
      case media::RegistrationDef::Kind::Sound:
        error = addSound(r.cls, r.id);
        break;
      case media::RegistrationDef::Kind::Xml:
        error = addXML(r.doc, r.id);
        break;
    }
    if (error) {
      Trace::error(*error);
      return false;
    }
  }
  return true;
}

std::shared_ptr<platform::MovieClip> Library::getElement(const std::string& name) const { return elementOf(name); }
platform::SoundBuffer::Ptr Library::getSound(const std::string& name) const { return soundOf(name); }
platform::XmlDocPtr Library::getXML(const std::string& id) const { return xmlOf(id); }

std::shared_ptr<platform::MovieClip> Library::elementOf(std::string_view name) const {
  auto it = _clips.find(name);
  if (it == _clips.end() || !it->second) return nullptr;
  try {
    // An instance of another kind is made and dropped.
    return it->second->instantiate().clip;
  } catch (...) {
    return nullptr;
  }
}

platform::SoundBuffer::Ptr Library::soundOf(std::string_view name) const {
  auto it = _sounds.find(name);
  if (it == _sounds.end() || !it->second) return nullptr;
  try {
    return it->second->instantiate().sound;
  } catch (...) {
    return nullptr;
  }
}

platform::XmlDocPtr Library::xmlOf(std::string_view id) const {
  auto it = _xml.find(id);
  return it == _xml.end() ? nullptr : it->second;
}

SymbolClassPtr Library::clipClass(const std::string& key) const {
  auto it = _clips.find(key);
  return it == _clips.end() ? nullptr : it->second;
}

SymbolClassPtr Library::soundClass(const std::string& key) const {
  auto it = _sounds.find(key);
  return it == _sounds.end() ? nullptr : it->second;
}

}  // namespace vintrel::lib
