#pragma once
// The game state as a tree of plain values: null, boolean, number, text, list and object.
//
// Lists and objects are shared: a Value that holds one holds a std::shared_ptr to it, so copying
// a Value shares the list or object, and two Values compare equal only when they hold the same
// one. `deepCopy` makes an independent copy of a whole tree. Objects keep their keys in the
// order they were first inserted.
//
// The tree meets JSON only where records are read and written (`toJson`, `fromJson`).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vintrel::utils {

class Value;
class Object;
using List = std::vector<Value>;
using ListPtr = std::shared_ptr<List>;
using ObjectPtr = std::shared_ptr<Object>;

enum class ValueKind { Null = 0, Boolean, Number, Text, List, Object };

class Value {
 public:
  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  template <class T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>, int> = 0>
  Value(T n) : v_(static_cast<double>(n)) {}
  Value(const char* s) {
    if (s) v_ = std::string(s);
  }
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  // A null pointer gives a null value.
  Value(ListPtr l) {
    if (l) v_ = std::move(l);
  }
  Value(ObjectPtr o) {
    if (o) v_ = std::move(o);
  }

  ValueKind kind() const { return static_cast<ValueKind>(v_.index()); }
  bool isNull() const { return v_.index() == 0; }
  bool isBool() const { return v_.index() == 1; }
  bool isNumber() const { return v_.index() == 2; }
  bool isText() const { return v_.index() == 3; }
  bool isList() const { return v_.index() == 4; }
  bool isObject() const { return v_.index() == 5; }

  // The held value when of that kind; otherwise false, NaN, "" or a null pointer. On a
  // temporary Value these give copies, so that nothing refers into a value that is gone.
  bool asBool() const;
  double asNumber() const;
  const std::string& asText() const&;
  const ListPtr& asList() const&;
  const ObjectPtr& asObject() const&;
  std::string asText() && { return static_cast<const Value&>(*this).asText(); }
  // Makes the value the text, reusing the text it holds (if any) in place.
  void setText(std::string_view s) {
    if (auto* held = std::get_if<std::string>(&v_)) held->assign(s);
    else v_ = std::string(s);
  }
  ListPtr asList() && { return static_cast<const Value&>(*this).asList(); }
  ObjectPtr asObject() && { return static_cast<const Value&>(*this).asObject(); }

  // Conversions as the scripting language makes them:
  // number: null 0, boolean 1 or 0, text read with textToNumber ("" is 0), list and object NaN;
  double toNumber() const;
  // boolean: null false, number neither 0 nor NaN, text not empty, list and object true;
  bool toBool() const;
  // text: null "null", "true"/"false", numbers in their shortest form, list items joined by ","
  // (null items empty), object "[object Object]".
  std::string toText() const;

  // Strict equality: the same kind and the same value; lists and objects by identity.
  friend bool operator==(const Value& a, const Value& b);

 private:
  std::variant<std::monostate, bool, double, std::string, ListPtr, ObjectPtr> v_;
};

// Loose equality of the game state: null equals only null; a list or an object equals only
// itself; two texts compare as texts; any other pair of booleans, numbers and texts compares as
// numbers (a text read with textToNumber, the empty text 0, a boolean 1 or 0; NaN equals nothing).
bool looseEquals(const Value& a, const Value& b);

// Structural equality (tests and tools): the same tree shape with strictly equal leaves.
bool deepEquals(const Value& a, const Value& b);

// An independent copy of the tree: every list and object is new. A sub-object that appears
// twice is copied twice. Nesting deeper than kMaxValueDepth (only possible in a tree that holds
// itself) is cut off with null and a trace line.
constexpr int kMaxValueDepth = 256;
Value deepCopy(const Value& v);
ObjectPtr deepCopy(const ObjectPtr& o);

inline ObjectPtr makeObject() { return std::make_shared<Object>(); }
inline ListPtr makeList() { return std::make_shared<List>(); }
ListPtr makeList(std::initializer_list<Value> items);

// An object whose keys keep the order of their first insertion. Setting an existing key keeps
// its place; erasing a key closes the gap.
class Object {
 public:
  using Entry = std::pair<std::string, Value>;
  using const_iterator = std::vector<Entry>::const_iterator;

  Object() = default;
  Object(std::initializer_list<Entry> entries);
  Object(const Object& o) : entries_(o.entries_) {}
  Object& operator=(const Object& o) {
    if (this != &o) {
      entries_ = o.entries_;
      index_.reset();
    }
    return *this;
  }
  Object(Object&&) noexcept = default;
  Object& operator=(Object&&) noexcept = default;

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void reserve(std::size_t n) { entries_.reserve(n); }

  bool contains(std::string_view key) const { return findIndex(key) >= 0; }
  // The stored value, or nullptr when the key is absent.
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  // The stored value, or null when the key is absent.
  Value get(std::string_view key) const;
  // Stores under the key (appended when new, in place when present).
  void set(std::string_view key, Value v);
  // The value under the key, appended as null when absent.
  Value& operator[](std::string_view key);
  // Appends without looking for the key (the caller knows it is new; used by readers).
  void append(std::string key, Value v);
  // True when the key was present.
  bool erase(std::string_view key);
  void clear();

  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  const std::vector<Entry>& entries() const { return entries_; }
  std::vector<std::string> keys() const;

 private:
  static constexpr std::size_t kIndexFrom = 16;
  long findIndex(std::string_view key) const;

  // Key to position for larger objects: an open-addressed table of (hash, position + 1) pairs,
  // twice as large as the entries at least, whose keys are the entries' own. Built on demand,
  // grown as keys are appended, dropped when positions move.
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t position = 0;  // 0: empty
  };
  static std::uint32_t hashOf(std::string_view key);
  void indexBuild() const;
  // Adds the entry at `position` unless an earlier entry has its key.
  void indexAdd(std::size_t position, std::uint32_t hash) const;
  std::vector<Entry> entries_;
  mutable std::unique_ptr<std::vector<Slot>> index_;
};

// The record boundary. Objects become JSON objects, lists arrays; a number that is not finite
// is left out of an object (an array holds null in its place), with a trace line, since such a
// number is never stored.
nlohmann::json toJson(const Value& v);
// Integers and unsigned integers become numbers; binary values null.
Value fromJson(const nlohmann::json& j);

// Compact JSON text of the tree, written straight from it: the text nlohmann-json's compact
// output gives for toJson of the same tree, except that keys keep their insertion order. Whole
// numbers are written without a fraction; a number that is not finite is left out as by toJson;
// bytes of a text that are not valid UTF-8 become U+FFFD, with a trace line. nullopt, with a
// trace line, when arrays and objects nest deeper than maxDepth (the outermost is level 1), so
// that nothing is written that the reader's depth limit would refuse.
std::optional<std::string> toJsonText(const Value& v, int maxDepth);
// The same, appended to `out`; false (and `out` unchanged) when refused.
bool appendJsonText(const Value& v, int maxDepth, std::string& out);

// The tree of one JSON text, read by nlohmann-json's parser straight into values. Refused
// (nullopt, and `error` when given says why): syntax errors, trailing content, invalid UTF-8,
// numbers outside the range of a double, and arrays or objects nested deeper than maxDepth. A
// UTF-8 byte-order mark is skipped. A key given twice keeps its first place and its last value.
std::optional<Value> fromJsonText(std::string_view text, int maxDepth, std::string* error = nullptr);

}  // namespace vintrel::utils
