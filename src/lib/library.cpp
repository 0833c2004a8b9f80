/*
 * Registers classes and XML documents under text keys and builds an instance when a clip or sound
 * is asked for. runRegistrationList feeds addClip, addSound and addXML; the first two only append
 * to a Store, and the first lookup or listing after an out-of-order append sorts it and drops
 * replaced entries. Store keys are views, so their text must live as long as the entry: in the
 * class it holds or in _ids.
 */
#include "lib/library.h"

#include <algorithm>

#include "platform/trace.h"
#include "utils/short_text.h"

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

// A null prefix means no line. The text is built only when the Debug level is on, so a quiet run
// does not pay for it.
void Library::_trace(const char* clipLine, const char* soundLine, bool sound, const media::SymbolClass& cls,
                     std::string_view id) const {
  const char* prefix = sound ? soundLine : clipLine;
  if (!prefix || !Trace::enabled(platform::TraceLevel::Debug)) return;
  Trace::debug(std::string(prefix) + cls.textForm() + " id: " + std::string(id));
}

std::optional<std::string> Library::addClip(SymbolClassPtr cls, std::string_view id) {
  // A null class is skipped and gives nullopt like a stored one, so a registration list goes on
  // past it.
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
    // A class that throws leaves inst empty and so gets the same error text as one that builds
    // another kind.
    media::SymbolInstance inst;
    try {
      inst = cls->instantiate();
    } catch (...) {
    }
    if (!inst.clip) return cls->textForm() + " is not a valid Clip.";
  }
  _addClassTo(_clips, std::move(cls), id);
  return std::nullopt;
}

std::optional<std::string> Library::addSound(SymbolClassPtr cls, std::string_view id) {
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
  _addClassTo(_sounds, std::move(cls), id);
  return std::nullopt;
}

std::optional<std::string> Library::addXML(const platform::XmlDocPtr& doc, const std::string& id) {
  // Without validation a null document is stored: its id is listed, but xmlOf gives null as for an
  // unknown id.
  if (validationMode && !doc) return "XML \"" + id + "\" is not a valid XML structure.";
  _xml[id] = doc;
  return std::nullopt;
}

void Library::_addClassTo(Store& store, SymbolClassPtr cls, std::string_view id) {
  // Without an id, the unqualified class name.
  std::string_view key = cls->name();
  // The caller's id text may go after the call, so the key must view a copy. A deque keeps its
  // elements in place when it grows at the end; a vector would move short strings and leave
  // earlier keys dangling.
  if (!id.empty()) key = _ids.emplace_back(id);
  store.add(key, std::move(cls));
}

void Library::Store::add(std::string_view key, SymbolClassPtr cls) {
  // A key that does not come after the last one clears the flag, a repeated key included, since
  // sorted must then drop the older entry. Keys a, c, b clear it at b.
  if (ordered && !entries.empty() && !utils::textBefore(entries.back().first, key)) ordered = false;
  entries.emplace_back(key, std::move(cls));
}

// Though const, it may reorder and shorten entries, so references into them do not survive a
// lookup that follows an out-of-order add.
const std::vector<Library::Store::Entry>& Library::Store::sorted() const {
  if (ordered) return entries;
  // Stable, so that of the entries under one key the last registered ends its run and stays.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.first < b.first; });
  // Keeps the last entry of each run of equal keys. From a1, b2, a3 the sort gives a1, a3, b2; a1
  // is skipped, a3 goes to slot 0, b2 to slot 1, and the third slot is erased.
  auto out = entries.begin();
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    auto next = std::next(it);
    if (next != entries.end() && next->first == it->first) continue;
    if (out != it) *out = std::move(*it);
    ++out;
  }
  entries.erase(out, entries.end());
  ordered = true;
  return entries;
}

SymbolClassPtr Library::Store::find(std::string_view key) const {
  const auto& all = sorted();
  // The binary search relies on the order by character code that sorted leaves; the comparison
  // here must match the one in the sort.
  auto it = std::lower_bound(all.begin(), all.end(), key, [](const Entry& e, std::string_view k) { return e.first < k; });
  return it != all.end() && it->first == key ? it->second : nullptr;
}

bool Library::runRegistrationList(std::vector<Registration> list) {
  if (_registered) return true;
  // Set before the first entry runs, so a list ended by an error is not run again either.
  _registered = true;
  std::size_t clips = 0, sounds = 0;
  for (const auto& r : list) {
    // A comparison adds 1 or 0. The counts let both stores reserve once instead of growing entry
    // by entry.
    clips += r.kind == media::RegistrationDef::Kind::Clip;
    sounds += r.kind == media::RegistrationDef::Kind::Sound;
  }
  _clips.entries.reserve(_clips.entries.size() + clips);
  _sounds.entries.reserve(_sounds.entries.size() + sounds);
  for (auto& r : list) {
    std::optional<std::string> error;
    switch (r.kind) {
      case media::RegistrationDef::Kind::Clip:
        error = addClip(std::move(r.cls), r.id);
        break;
      case media::RegistrationDef::Kind::Sound:
        error = addSound(std::move(r.cls), r.id);
        break;
      case media::RegistrationDef::Kind::Xml:
        error = addXML(r.doc, std::string(r.id));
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
  auto cls = _clips.find(name);
  if (!cls) return nullptr;
  // An exception from the class ends here, so callers see null alike for an unknown key, a failing
  // class and one of another kind.
  try {
    // An instance of another kind is made and dropped.
    return cls->instantiate().clip;
  } catch (...) {
    return nullptr;
  }
}

platform::SoundBuffer::Ptr Library::soundOf(std::string_view name) const {
  auto cls = _sounds.find(name);
  if (!cls) return nullptr;
  try {
    return cls->instantiate().sound;
  } catch (...) {
    return nullptr;
  }
}

platform::XmlDocPtr Library::xmlOf(std::string_view id) const {
  // The map's std::less<> lets a string_view be looked up without building a string.
  auto it = _xml.find(id);
  return it == _xml.end() ? nullptr : it->second;
}

SymbolClassPtr Library::clipClass(const std::string& key) const { return _clips.find(key); }

SymbolClassPtr Library::soundClass(const std::string& key) const { return _sounds.find(key); }

}  // namespace vintrel::lib
