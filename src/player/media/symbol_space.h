#pragma once
// One name space of symbol classes, shared by the player and every library file it loads.
//
// A library file defines its clip and sound classes here when it is opened. When the name is
// already taken (by a class of the player or by a file opened earlier), the definition that came
// first stays and the later file's registration list registers that one: two files that both
// define one name hand out the same art under both addresses, and a file may carry copies of
// player classes without effect. Nothing is ever removed.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "player/media/symbol.h"
#include "utils/short_text.h"

namespace vintrel::media {

class SymbolSpace : public std::enable_shared_from_this<SymbolSpace> {
 public:
  static std::shared_ptr<SymbolSpace> create() { return std::shared_ptr<SymbolSpace>(new SymbolSpace()); }

  // Enters the class under its name unless the name is taken. Returns the class that holds the
  // name afterwards (the given one, an earlier definition, or the player's class).
  SymbolClassPtr define(SymbolClassPtr cls);
  // The class under the name (a file's definition or a player class), null when none.
  SymbolClassPtr find(std::string_view name) const;
  // A file's own class whose name an earlier definition holds. The file's nested placements find
  // it before the shared one, so two files that define one nested name each play their own.
  void keepShadowed(const void* file, SymbolClassPtr cls);
  // The file's own shadowed class under the name, else find(name).
  SymbolClassPtr findFor(const void* file, const std::string& name) const;
  // Whether a library file has defined the name (player classes do not count).
  bool definedByFile(std::string_view name) const { return _held(name, hashOf(name)) != nullptr; }
  // The names of the player's own classes, which no file can take.
  static bool isPlayerName(std::string_view name) { return isPlayerName(name, hashOf(name)); }
  // The same, for a name whose hash (hashOf) is at hand.
  static bool isPlayerName(std::string_view name, std::size_t hash);
  static const std::vector<std::string>& playerNames();
  std::size_t size() const { return _count; }
  // Room for `more` definitions beyond those made (a file about to define its classes).
  void reserve(std::size_t more);

  // A new instance of the named clip class, null when there is none or it is no clip (the shell
  // uses it for the image assets of the game file).
  std::shared_ptr<platform::MovieClip> newClip(const std::string& name) const;

 private:
  SymbolSpace() = default;
  // The files' classes in an open-addressed table keyed by the name each class holds (the class
  // lives in the slot): a file that defines hundreds of names makes no allocation for each.
  struct Slot {
    std::size_t hash = 0;
    SymbolClassPtr cls;  // null for a free slot
  };
  static std::size_t hashOf(std::string_view name) { return utils::hashText(name); }
  SymbolClassPtr _playerClass(std::string_view name) const;
  // The position of the slot holding the name, else of the free slot where it would go; the
  // table must not be empty.
  std::size_t _position(std::string_view name, std::size_t hash) const;
  // The file's class under the name, null when none.
  const SymbolClassPtr& _held(std::string_view name, std::size_t hash) const;
  void _grow(std::size_t wanted);
  std::vector<Slot> _slots;  // a power of two in size, at most 3/4 used
  std::size_t _count = 0;
  std::map<std::pair<const void*, std::string>, SymbolClassPtr> _shadowed;
  mutable std::unordered_map<std::string, SymbolClassPtr> _playerClasses;
};

using SymbolSpacePtr = std::shared_ptr<SymbolSpace>;

}  // namespace vintrel::media
