#pragma once
// The asset library template: the root object of every library file.
//
// Every library of the game is this one class: a timeline clip that is never shown and stops on
// its first frame, with three keyed stores (clips, sounds, XML documents) that its registration
// list fills once, while the file loads and before the load is reported. The libraries differ
// only in their root class name (`Library` and the library's name), their registration list and
// the wording of their debug trace line (A, B, C or silent), which the file's manifest gives.
//
// The stores hold classes, never instances: each lookup makes a new instance. Keys are
// case-sensitive; a class registered without an id is keyed by its unqualified class name; a
// later registration under a key replaces the earlier one.
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/markup.h"
#include "platform/movie_clip.h"
#include "player/media/ilibrary.h"
#include "player/media/manifest.h"
#include "player/media/symbol.h"

namespace vintrel::lib {

class Library : public platform::MovieClip, public media::ILibrary {
 public:
  Library(std::string className, media::TraceWording wording);
  ~Library() override;

  // When true, every registration first builds one instance and checks its kind.
  bool validationMode = false;

  const std::string& className() const { return _className; }
  // "[class LibraryAltarIglesia]".
  std::string textForm() const { return "[class " + _className + "]"; }
  media::TraceWording wording() const { return _wording; }

  // --- registration
  // Each writes the library's trace line (addClip in every wording but silent; addSound only in
  // wording A; addXML never), applies the validation check when validationMode is on, then
  // stores. The result is the validation error's text, or nullopt when the entry was stored.
  std::optional<std::string> addClip(media::SymbolClassPtr cls, std::string_view id = {});
  std::optional<std::string> addSound(media::SymbolClassPtr cls, std::string_view id = {});
  std::optional<std::string> addXML(const platform::XmlDocPtr& doc, const std::string& id);

  struct Registration {
    media::RegistrationDef::Kind kind = media::RegistrationDef::Kind::Clip;
    media::SymbolClassPtr cls;  // Clip, Sound
    platform::XmlDocPtr doc;    // Xml
    std::string_view id;        // text the caller keeps while the list runs; the library copies it
  };
  // Runs the registration list, once: a second call does nothing. A validation error ends the
  // list there (the later entries stay unregistered) and is written as an error trace line.
  // False when the list was ended by an error.
  bool runRegistrationList(std::vector<Registration> list);
  bool registered() const { return _registered; }

  // --- ILibrary
  std::vector<std::string> clipContents() const override { return _keysOf(_clips.sorted()); }
  std::vector<std::string> soundContents() const override { return _keysOf(_sounds.sorted()); }
  std::vector<std::string> xmlContents() const override { return _keysOf(_xml); }
  std::shared_ptr<platform::MovieClip> getElement(const std::string& name) const override;
  platform::SoundBuffer::Ptr getSound(const std::string& name) const override;
  platform::XmlDocPtr getXML(const std::string& id) const override;

  // The same lookups by a key that need not be a std::string (no copy of the key is made).
  std::shared_ptr<platform::MovieClip> elementOf(std::string_view name) const;
  platform::SoundBuffer::Ptr soundOf(std::string_view name) const;
  platform::XmlDocPtr xmlOf(std::string_view id) const;

  // The class stored under a key (the author tool lists and checks them); null when none.
  media::SymbolClassPtr clipClass(const std::string& key) const;
  media::SymbolClassPtr soundClass(const std::string& key) const;

 private:
  // Keyed by the class's own name (which the class in the value holds) or by an id kept in _ids:
  // entries in key order, where a registration list (which mostly runs in key order) appends
  // them. One that comes out of order is appended all the same and the store put in order at its
  // next lookup, a key registered twice keeping its later class.
  struct Store {
    using Entry = std::pair<std::string_view, media::SymbolClassPtr>;
    mutable std::vector<Entry> entries;
    mutable bool ordered = true;
    void add(std::string_view key, media::SymbolClassPtr cls);
    const std::vector<Entry>& sorted() const;
    media::SymbolClassPtr find(std::string_view key) const;
  };
  void _trace(const char* clipLine, const char* soundLine, bool sound, const media::SymbolClass& cls,
              std::string_view id) const;
  void _addClassTo(Store& store, media::SymbolClassPtr cls, std::string_view id);
  template <class Range>
  static std::vector<std::string> _keysOf(const Range& entries) {
    std::vector<std::string> keys;
    keys.reserve(entries.size());
    for (const auto& [k, v] : entries) keys.emplace_back(k);  // in key order: by character code
    return keys;
  }

  std::string _className;
  media::TraceWording _wording;
  Store _clips;
  Store _sounds;
  std::deque<std::string> _ids;  // the ids registered under, which never move
  std::map<std::string, platform::XmlDocPtr, std::less<>> _xml;
  bool _registered = false;
};

}  // namespace vintrel::lib
