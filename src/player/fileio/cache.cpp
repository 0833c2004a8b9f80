/*
 * Reads and changes the nested objects of the game state in place, addressing them by dotted
 * paths. The path methods share one walker, which hands each level to a callback that steps down,
 * creates or removes. Looking up, clearing and deleting stop quietly at a missing level, while
 * asking for a view fills the gaps. Value access works on the object the view is bound to, and
 * push keeps that object down to deviations from the data file.
 */
#include "player/fileio/cache.h"

#include <cmath>

#include "platform/trace.h"

namespace vintrel::fileio {

using utils::Object;
using utils::ObjectPtr;
using utils::Value;

namespace {

// Calls fn(levelName) for each level of a dotted path; an empty path is one level named "".
template <class Fn>
bool forEachLevel(std::string_view uri, Fn&& fn) {
  // For "rooms.Cocina" the first dot is at 5, so fn gets "rooms" with false, start moves to 6, and
  // fn gets "Cocina" with true. The flag marks the last level; fn returning false ends the walk.
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = uri.find(Cache::NAMESPACE_DELIMITER, start);
    std::string_view level = uri.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (!fn(level, dot == std::string_view::npos)) return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// The object stored under a level's key, or null when the level is missing.
Object* levelIn(Object& parent, std::string_view name) {
  Value* v = parent.find(Cache::scopeKey(name));
  return v && v->isObject() ? v->asObject().get() : nullptr;
}

// Tests the value itself only; a number inside a list or object is not looked at.
bool nonFinite(const Value& v) { return v.isNumber() && !std::isfinite(v.asNumber()); }

// An older good value under the key goes too, so the next pull falls back to its default.
void refuseNonFinite(Object& obj, std::string_view key) {
  platform::Trace::warning("Cache: the value of \"" + std::string(key) +
                           "\" is not a finite number and is not stored; the key is removed");
  obj.erase(key);
}

}  // namespace

std::string Cache::scopeKey(std::string_view name) {
  std::string key;
  key.reserve(name.size() + 1);
  key += SCOPE_PREFIX;
  key += name;
  return key;
}

bool Cache::hasNamespace(std::string_view uri) const {
  if (!data_) return false;
  Object* current = data_.get();
  return forEachLevel(uri, [&](std::string_view level, bool) {
    current = levelIn(*current, level);
    return current != nullptr;
  });
}

Cache Cache::getNamespace(std::string_view uri) const {
  if (!data_) return Cache();
  ObjectPtr current = data_;
  forEachLevel(uri, [&](std::string_view level, bool) {
    std::string key = scopeKey(level);
    Value* v = current->find(key);
    if (v && v->isObject()) {
      current = v->asObject();
    } else {
      // The parent and the walk share this one object, so deeper levels added next land in the
      // state itself.
      ObjectPtr fresh = utils::makeObject();
      current->set(key, Value(fresh));
      current = std::move(fresh);
    }
    return true;
  });
  return Cache(std::move(current));
}

void Cache::clearNamespace(std::string_view uri) const {
  if (!data_) return;
  Object* current = data_.get();
  forEachLevel(uri, [&](std::string_view level, bool last) {
    if (!last) {
      current = levelIn(*current, level);
      return current != nullptr;
    }
    std::string key = scopeKey(level);
    Value* v = current->find(key);
    // Puts a new object in place instead of emptying the old one: a view taken earlier stays on
    // the old object. A missing level is not created.
    if (v && v->isObject()) *v = Value(utils::makeObject());
    return true;
  });
}

void Cache::deleteNamespace(std::string_view uri) const {
  if (!data_) return;
  Object* current = data_.get();
  forEachLevel(uri, [&](std::string_view level, bool last) {
    if (!last) {
      current = levelIn(*current, level);
      return current != nullptr;
    }
    current->erase(scopeKey(level));
    return true;
  });
}

bool Cache::hasValue(std::string_view key) const { return data_ && data_->contains(key); }

Value Cache::getValue(std::string_view key) const { return data_ ? data_->get(key) : Value(); }

void Cache::setValue(std::string_view key, Value value) const {
  if (!data_) return;
  if (nonFinite(value)) return refuseNonFinite(*data_, key);
  data_->set(key, std::move(value));
}

void Cache::clearValue(std::string_view key) const {
  if (data_) data_->erase(key);
}

Value Cache::pull(std::string_view key, Value defaultValue) const {
  if (data_)
    if (const Value* v = data_->find(key)) return *v;
  return defaultValue;
}

bool Cache::push(std::string_view key, Value value, Value source, bool force) const {
  if (!data_) return false;
  if (nonFinite(value)) {
    refuseNonFinite(*data_, key);
    return false;
  }
  if (force || source.isNull() || !utils::looseEquals(value, source)) {
    Value* stored = data_->find(key);
    // An absent key compares as null. With source 3 and nothing stored, pushing 5 stores it
    // (true), pushing 5 again changes nothing (false), and pushing 3 erases the key (false).
    if (!utils::looseEquals(stored ? *stored : Value(), value)) {
      if (stored) *stored = std::move(value);
      else data_->set(key, std::move(value));
      return true;
    }
    return false;
  }
  data_->erase(key);
  return false;
}

}  // namespace vintrel::fileio
