#pragma once
// What a tween moves: a target object held weakly, and its numeric properties by name.
//
// A target is given as a std::shared_ptr of any type and kept as a weak reference, so a tween
// whose target goes away stops silently at its next step. Two targets are the same when they
// name the same object (for polymorphic types the most derived object, so a Sprite given as
// shared_ptr<Sprite> and as shared_ptr<DisplayObject> is one target).
//
// Properties are found by name, in this order:
//   1. the tween's own properties (TweenParams::property), getter and setter closures;
//   2. the properties registered for the target's type (TweenProperties::define<T>), by the type
//      of the pointer given and, for polymorphic types, by the object's dynamic type;
//   3. for display objects: x, y, alpha, scaleX, scaleY, rotation, width, height, volume (the
//      subtree's sound volume) and visible (0 or 1).
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

#include "platform/display.h"

namespace vintrel::tween {

// A property with its own getter and setter (closures over the object they belong to).
struct TweenProperty {
  std::function<double()> get;
  std::function<void(double)> set;
  explicit operator bool() const { return get && set; }
};

class TweenTarget {
 public:
  TweenTarget() = default;
  template <class T>
  TweenTarget(const std::shared_ptr<T>& object)  // NOLINT: implicit on purpose
      : weak_(std::const_pointer_cast<std::remove_const_t<T>>(object)),
        raw_(const_cast<void*>(static_cast<const void*>(object.get()))),
        type_(typeid(T)) {
    if (!object) return;
    if constexpr (std::is_polymorphic_v<T>) {
      mostDerived_ = const_cast<void*>(dynamic_cast<const void*>(object.get()));
      dynamicType_ = std::type_index(typeid(*object));
      display_ = asDisplay(object.get());
    } else {
      mostDerived_ = raw_;
      dynamicType_ = type_;
    }
  }

  // Identity of the object (its most derived address); null for an empty target.
  const void* key() const { return mostDerived_; }
  bool expired() const { return weak_.expired(); }
  explicit operator bool() const { return mostDerived_ != nullptr; }
  // The same object: the same address and the same owner, so an object made later at the
  // address of one that has gone is another target.
  bool sameAs(const TweenTarget& other) const {
    return mostDerived_ == other.mostDerived_ && !weak_.owner_before(other.weak_) && !other.weak_.owner_before(weak_);
  }
  bool operator==(const TweenTarget& other) const { return sameAs(other); }
  // Keeps the object alive while a step works on it; null once it is gone.
  std::shared_ptr<void> lock() const { return weak_.lock(); }
  // The object as a display object, or null. Only valid while a lock() is held.
  platform::DisplayObject* display() const { return display_; }

  // The property of that name, or none. The accessors work on the object without holding it:
  // call them only while a lock() is held.
  std::optional<TweenProperty> resolve(const std::string& name,
                                       const std::map<std::string, TweenProperty>* own = nullptr) const;
  bool hasProperty(const std::string& name, const std::map<std::string, TweenProperty>* own = nullptr) const {
    return resolve(name, own).has_value();
  }

 private:
  template <class T>
  static platform::DisplayObject* asDisplay(T* p) {
    if constexpr (std::is_base_of_v<platform::DisplayObject, std::remove_const_t<T>>)
      return const_cast<platform::DisplayObject*>(static_cast<const platform::DisplayObject*>(p));
    else
      return const_cast<platform::DisplayObject*>(dynamic_cast<const platform::DisplayObject*>(p));
  }

  std::weak_ptr<void> weak_;
  void* raw_ = nullptr;          // the object as the static type given
  void* mostDerived_ = nullptr;  // the object as its dynamic type
  std::type_index type_ = typeid(void);
  std::type_index dynamicType_ = typeid(void);
  platform::DisplayObject* display_ = nullptr;
};

// Properties of non-display targets, registered once per type (for example a sound channel's
// "volume"). Registering a name again for the same type replaces it.
class TweenProperties {
 public:
  using Getter = std::function<double(void*)>;
  using Setter = std::function<void(void*, double)>;

  template <class T>
  static void define(const std::string& name, std::function<double(const T&)> get, std::function<void(T&, double)> set) {
    defineRaw(
        typeid(T), name, [get = std::move(get)](void* p) { return get(*static_cast<const T*>(p)); },
        [set = std::move(set)](void* p, double v) { set(*static_cast<T*>(p), v); });
  }
  static void defineRaw(std::type_index type, const std::string& name, Getter get, Setter set);
  static bool remove(std::type_index type, const std::string& name);
  static const std::pair<Getter, Setter>* find(std::type_index type, const std::string& name);
};

}  // namespace vintrel::tween
