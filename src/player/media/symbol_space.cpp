/*
 * Holds the files' symbol classes by name in an open-addressed hash table with linear probing,
 * while the player's own names stay outside it. define checks the player names first, then makes
 * room and fills a free slot unless the name is held; find asks the table first and the player
 * names second. Player classes are made on first request and kept in a map of their own. Shadowed
 * classes are kept per file, and findFor looks there before the shared lookup.
 */
#include "player/media/symbol_space.h"

#include <algorithm>
#include <bitset>
#include <cstdint>

namespace vintrel::media {

const std::vector<std::string>& SymbolSpace::playerNames() {
  // The player's classes that library files are known to carry copies of, and the services,
  // events, models and utilities beside them. Display classes that library symbols take as
  // behaviours are bound by behaviour name instead (see behaviours.h).
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v = {
        "VintrelPlayer", "VintrelPlayerApp", "Registry", "GameSystem", "GameCache", "Cache", "GameModel",
        "GameDisplay", "GameLibrary", "GameController", "GameSound", "GameDebugger", "VPDispatcher", "VPSprite",
        "BaseSprite", "VPClip", "IVintrelPlayer", "ILibrary", "IGameLibrary", "VintrelEvent", "VintrelMenuEvent",
        "ModelEvent", "SystemEvent", "DisplayEvent", "LibraryEvent", "FileIOEvent", "ControllerEvent", "UIEvent",
        "ScrollEvent", "RoomEvent", "PuppetEvent", "FileIO", "FileIOFactory", "AppFileIOFactory", "AppFile",
        "LocalStoreFile", "ServerFile", "ObjectUtil", "XmlUtil", "DisplayUtil", "EncryptUtil", "VPFullScreenMode",
        "SystemParams", "TweenCore", "DataModel", "DataModelSet", "XMLLoader", "LogicParser", "Process", "Command",
        "ProcessCommand", "CommandFactory", "Targeting", "Action", "Dialogue", "Room", "RoomLayer",
        "RoomLayerState", "Position", "DialogueTree", "InventoryItem", "KeyboardInput", "QuitApp"};
    std::sort(v.begin(), v.end());
    return v;
  }();
  return names;
}

bool SymbolSpace::isPlayerName(std::string_view name, std::size_t hash) {
  // The low bits of the player's names' hashes: most names of a file are told apart from them
  // without a comparison.
  static constexpr std::size_t kBits = 4096;
  static const std::bitset<kBits> kHashes = [] {
    std::bitset<kBits> t;
    for (const auto& n : playerNames()) t.set(hashOf(n) % kBits);
    return t;
  }();
  // A clear bit proves the name is not in the list; a set bit may come from another name with the
  // same low 12 bits, so the search decides. The hash must be hashOf(name), or a player name could
  // be missed.
  if (!kHashes.test(hash % kBits)) return false;
  const auto& v = playerNames();
  return std::binary_search(v.begin(), v.end(), name, std::less<>());
}

// Probing ends only at a match or a free slot, which the 3/4 limit kept by _grow guarantees. With
// 16 slots, hash 35 starts at 35 & 15 = 3, and slot 15 is followed by 0.
std::size_t SymbolSpace::_position(std::string_view name, std::size_t hash) const {
  const std::size_t mask = _slots.size() - 1;
  std::size_t i = hash & mask;
  while (_slots[i].cls && (_slots[i].hash != hash || !utils::sameText(_slots[i].cls->name(), name))) i = (i + 1) & mask;
  return i;
}

const SymbolClassPtr& SymbolSpace::_held(std::string_view name, std::size_t hash) const {
  static const SymbolClassPtr none;
  if (_slots.empty()) return none;
  return _slots[_position(name, hash)].cls;
}

void SymbolSpace::_grow(std::size_t wanted) {
  // A table of 16 takes 12 classes; the 13th doubles it to 32, which takes 24.
  std::size_t size = _slots.empty() ? 16 : _slots.size();
  while (wanted > size / 4 * 3) size *= 2;
  if (size == _slots.size()) return;
  std::vector<Slot> old(size);
  old.swap(_slots);
  const std::size_t mask = size - 1;
  // Positions depend on the mask, so each class is placed anew by its stored hash; names need no
  // comparison because they are already distinct.
  for (auto& s : old) {
    if (!s.cls) continue;
    std::size_t i = s.hash & mask;
    while (_slots[i].cls) i = (i + 1) & mask;
    _slots[i] = std::move(s);
  }
}

SymbolClassPtr SymbolSpace::define(SymbolClassPtr cls) {
  if (!cls) return nullptr;
  const std::string_view name = cls->name();
  const std::size_t hash = hashOf(name);
  if (isPlayerName(name, hash)) return _playerClass(name);
  // Growing comes before the slot is looked up: _position needs a table that is not empty, and
  // growth would leave the reference to the slot dangling.
  _grow(_count + 1);
  Slot& slot = _slots[_position(name, hash)];
  if (slot.cls) return slot.cls;
  slot.hash = hash;
  slot.cls = std::move(cls);
  ++_count;
  return slot.cls;
}

void SymbolSpace::reserve(std::size_t more) { _grow(_count + more); }

SymbolClassPtr SymbolSpace::find(std::string_view name) const {
  const std::size_t hash = hashOf(name);
  if (const SymbolClassPtr& held = _held(name, hash)) return held;
  if (!isPlayerName(name, hash)) return nullptr;
  return _playerClass(name);
}

SymbolClassPtr SymbolSpace::_playerClass(std::string_view name) const {
  auto& slot = _playerClasses[std::string(name)];
  if (!slot) slot = std::make_shared<PlayerClass>(std::string(name));
  return slot;
}

std::shared_ptr<platform::MovieClip> SymbolSpace::newClip(const std::string& name) const {
  auto cls = find(name);
  if (!cls) return nullptr;
  return cls->instantiate().clip;
}

void SymbolSpace::keepShadowed(const void* file, SymbolClassPtr cls) {
  // A later class of the same file and name replaces the one kept.
  if (file && cls) _shadowed[{file, std::string(cls->name())}] = std::move(cls);
}

SymbolClassPtr SymbolSpace::findFor(const void* file, const std::string& name) const {
  if (!_shadowed.empty()) {
    auto it = _shadowed.find({file, name});
    if (it != _shadowed.end()) return it->second;
  }
  return find(name);
}

}  // namespace vintrel::media
