#pragma once
// Symbol classes: what a library file defines (clip and sound symbols) and the player's own
// classes, all under one name space (SymbolSpace).
//
// A class is instantiated without arguments. Instantiating never throws: a class whose
// instance cannot be made gives an empty instance.
#include <memory>
#include <string>
#include <string_view>

#include "platform/movie_clip.h"
#include "platform/sound.h"

namespace vintrel::media {

enum class SymbolKind { Clip, Sound, Other };

// One new instance of a class: a clip, a sound, or an object of one of the player's own classes
// that is neither.
struct SymbolInstance {
  std::shared_ptr<platform::MovieClip> clip;
  platform::SoundBuffer::Ptr sound;
  std::shared_ptr<const void> other;
  bool empty() const { return !clip && !sound && !other; }
};

class SymbolClass {
 public:
  explicit SymbolClass(std::string name) : _own(std::move(name)), _name(_own) {}
  virtual ~SymbolClass() = default;
  SymbolClass(const SymbolClass&) = delete;
  SymbolClass& operator=(const SymbolClass&) = delete;

  // The unqualified name ("FondoAltarIglesia").
  std::string_view name() const { return _name; }
  // "[class FondoAltarIglesia]": what traces and validation errors print.
  std::string textForm() const { return "[class " + std::string(_name) + "]"; }
  virtual SymbolKind kind() const = 0;
  // A new instance; empty when none can be made.
  virtual SymbolInstance instantiate() const = 0;
  // The library file that defined the class; "" for the player's own classes.
  virtual std::string origin() const { return {}; }

 protected:
  // A class named by text that the definition it is made from holds, which the class keeps
  // alive (a library file's symbols, named in its manifest): no copy of the name.
  struct KeptName {
    std::string_view text;
  };
  explicit SymbolClass(KeptName name) : _name(name.text) {}

 private:
  std::string _own;
  std::string_view _name;  // _own, or the text kept
};

using SymbolClassPtr = std::shared_ptr<const SymbolClass>;

// One of the player's own non-display classes (services, events, models, utilities), as a library
// file's registration list may name it: a file may carry copies of player classes, and the
// player's definition is the one that counts. Its instances are never clips or sounds.
class PlayerClass final : public SymbolClass {
 public:
  explicit PlayerClass(std::string name) : SymbolClass(std::move(name)) {}
  SymbolKind kind() const override;
  SymbolInstance instantiate() const override;
};

}  // namespace vintrel::media
