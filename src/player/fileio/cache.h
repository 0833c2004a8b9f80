#pragma once
// A view onto one object of the game state.
//
// A view owns nothing of its own: it reads and writes the object it was made on, in place, so
// two views on one object see each other's changes at once. Namespaces nest by dotted paths;
// the level `rooms.Cocina` of an object is the object under the key "_Cocina" inside the object
// under the key "_rooms". Keys without the "_" prefix hold values.
//
// The models bind their changeable values through `pull` (the data file's value as fallback)
// and `push` (which stores only deviations from the data file's value).
//
// A view keeps its object alive: after the store replaced the game state (new game, load,
// import) an old view still works on the old object, harmlessly, until it is asked for anew.
#include <string>
#include <string_view>

#include "utils/value.h"

namespace vintrel::fileio {

class Cache {
 public:
  static constexpr std::string_view NAMESPACE_DELIMITER = ".";
  static constexpr std::string_view SCOPE_PREFIX = "_";

  // A view onto nothing: reads give nothing, writes do nothing.
  Cache() = default;
  explicit Cache(utils::ObjectPtr data) : data_(std::move(data)) {}

  // Drops the view's reference to its object.
  void destroy() { data_.reset(); }

  // The object itself (null once destroyed). Callers may walk and change it directly.
  const utils::ObjectPtr& data() const { return data_; }
  bool bound() const { return data_ != nullptr; }

  // True when the object has no keys.
  bool isEmpty() const { return !data_ || data_->empty(); }

  // True when every level of the path exists (an object under each level's key).
  bool hasNamespace(std::string_view uri) const;
  // A view onto the namespace, creating every missing level. A level whose key holds something
  // other than an object counts as missing and is replaced.
  Cache getNamespace(std::string_view uri) const;
  // Replaces an existing namespace by an empty object.
  void clearNamespace(std::string_view uri) const;
  // Removes an existing namespace with everything in it.
  void deleteNamespace(std::string_view uri) const;

  bool hasValue(std::string_view key) const;
  // The stored value, or null when the key is absent.
  utils::Value getValue(std::string_view key) const;
  // Stores unconditionally. A number that is not finite is never stored: the key is removed.
  void setValue(std::string_view key, utils::Value value) const;
  void clearValue(std::string_view key) const;

  // The stored value (a stored null too), or the default when the key is absent.
  utils::Value pull(std::string_view key, utils::Value defaultValue) const;
  // Stores a deviation from `source` (the data file's value): when the value differs from the
  // source, the source is null or `force` is set, the value is stored if it differs from the
  // stored one (true); otherwise the key is removed. Loose equality throughout. True when a
  // value was stored.
  bool push(std::string_view key, utils::Value value, utils::Value source = {}, bool force = false) const;

  // The key under which a namespace level is stored ("_" + name).
  static std::string scopeKey(std::string_view name);

 private:
  utils::ObjectPtr data_;
};

}  // namespace vintrel::fileio
