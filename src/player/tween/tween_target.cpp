/*
 * Finds the getter and setter behind a property name, so a tween can move any object through two
 * plain closures. A table shared by the whole process holds the accessors registered per type, and
 * resolve consults it between the tween's own properties and the built-in display list. The first
 * match wins, so a registered "alpha" takes the place of the built-in one.
 */
#include "player/tween/tween_target.h"

#include <utility>

#include "platform/display.h"

namespace vintrel::tween {

namespace {

using Table = std::map<std::pair<std::type_index, std::string>, std::pair<TweenProperties::Getter, TweenProperties::Setter>>;

// Built on first use, so a property may be registered while other static objects are still being
// constructed.
Table& table() {
  static Table t;
  return t;
}

std::optional<TweenProperty> displayProperty(platform::DisplayObject* d, const std::string& name) {
  using platform::DisplayObject;
  struct Entry {
    const char* name;
    double (*get)(const DisplayObject&);
    void (*set)(DisplayObject&, double);
  };
  // visible reads as 1 or 0. Written, any value but 0 and NaN shows the object, so 0.01 already
  // makes it visible.
  static const Entry kEntries[] = {
      {"x", [](const DisplayObject& o) { return o.x(); }, [](DisplayObject& o, double v) { o.setX(v); }},
      {"y", [](const DisplayObject& o) { return o.y(); }, [](DisplayObject& o, double v) { o.setY(v); }},
      {"alpha", [](const DisplayObject& o) { return o.alpha(); }, [](DisplayObject& o, double v) { o.setAlpha(v); }},
      {"scaleX", [](const DisplayObject& o) { return o.scaleX(); }, [](DisplayObject& o, double v) { o.setScaleX(v); }},
      {"scaleY", [](const DisplayObject& o) { return o.scaleY(); }, [](DisplayObject& o, double v) { o.setScaleY(v); }},
      {"rotation", [](const DisplayObject& o) { return o.rotation(); },
       [](DisplayObject& o, double v) { o.setRotation(v); }},
      {"width", [](const DisplayObject& o) { return o.width(); }, [](DisplayObject& o, double v) { o.setWidth(v); }},
      {"height", [](const DisplayObject& o) { return o.height(); }, [](DisplayObject& o, double v) { o.setHeight(v); }},
      {"volume", [](const DisplayObject& o) { return o.soundVolume(); },
       [](DisplayObject& o, double v) { o.setSoundVolume(v); }},
      {"visible", [](const DisplayObject& o) { return o.visible() ? 1.0 : 0.0; },
       [](DisplayObject& o, double v) { o.setVisible(v != 0 && v == v); }},
  };
  for (const Entry& e : kEntries) {
    if (name != e.name) continue;
    auto get = e.get;
    auto set = e.set;
    return TweenProperty{[d, get] { return get(*d); }, [d, set](double v) { set(*d, v); }};
  }
  return std::nullopt;
}

// The object pointer must have exactly the type the name was registered under, because the
// accessors cast it back from void* unchecked.
std::optional<TweenProperty> registered(std::type_index type, void* object, const std::string& name) {
  const auto* found = TweenProperties::find(type, name);
  if (!found) return std::nullopt;
  // Copies of both accessors go into the closures, so a running tween keeps working when the entry
  // is later replaced or removed.
  auto get = found->first;
  auto set = found->second;
  return TweenProperty{[object, get] { return get(object); }, [object, set](double v) { set(object, v); }};
}

}  // namespace

std::optional<TweenProperty> TweenTarget::resolve(const std::string& name,
                                                  const std::map<std::string, TweenProperty>* own) const {
  if (!mostDerived_) return std::nullopt;
  if (own) {
    auto it = own->find(name);
    // A pair lacking its getter or setter counts as absent, and the search goes on.
    if (it != own->end() && it->second) return it->second;
  }
  if (auto p = registered(type_, raw_, name)) return p;
  // The dynamic type goes with the most derived address, which can differ from raw_ under multiple
  // inheritance.
  if (dynamicType_ != type_)
    if (auto p = registered(dynamicType_, mostDerived_, name)) return p;
  if (display_) return displayProperty(display_, name);
  return std::nullopt;
}

void TweenProperties::defineRaw(std::type_index type, const std::string& name, Getter get, Setter set) {
  // An incomplete pair is ignored and leaves an earlier registration in place.
  if (!get || !set) return;
  table()[{type, name}] = {std::move(get), std::move(set)};
}

bool TweenProperties::remove(std::type_index type, const std::string& name) {
  return table().erase({type, name}) > 0;
}

// The pointer leads into the table and stays valid until that entry is removed; registering other
// names does not move it.
const std::pair<TweenProperties::Getter, TweenProperties::Setter>* TweenProperties::find(std::type_index type,
                                                                                         const std::string& name) {
  auto& t = table();
  auto it = t.find({type, name});
  return it == t.end() ? nullptr : &it->second;
}

}  // namespace vintrel::tween
