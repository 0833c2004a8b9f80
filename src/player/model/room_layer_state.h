#pragma once
// One state of a room layer: one complete appearance and behaviour (where it stands, which clip
// frame it shows, its hit area, verb and item actions, depth filters and scroll margins).
//
// Each of the 44 properties reads the game-state key named by its file attribute in the state's
// namespace (rooms.R.L.S) and falls back to the file value; a write stores a deviation from the
// file value (every write while the state's element has not been read yet). Every setter sends
// "updateDisplay" on the state, whether or not the stored value changed.
//
// Reading a state element notes the element and its children; the attribute values and the
// action lists are taken from it when they are first asked for (room elements never change).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "player/model/action.h"
#include "player/model/data_model.h"
#include "utils/value.h"

namespace vintrel::model {

class RoomLayer;

// Type, property name, setter, file attribute (and game-state key), default, and whether
// reading gives the front view instead of the stored value.
#define VINTREL_LAYER_STATE_PROPERTIES(P)                                  \
  P(Int, x, setX, "x", 0, false)                                           \
  P(Int, y, setY, "y", 0, false)                                           \
  P(Int, mapX, setMapX, "mapX", 0, false)                                  \
  P(Int, mapY, setMapY, "mapY", 0, false)                                  \
  P(Int, mapTurnTo, setMapTurnTo, "turnTo", 5, false)                      \
  P(Bool, imageEnabled, setImageEnabled, "img", true, false)               \
  P(Int, imageX, setImageX, "imgX", 0, false)                              \
  P(Int, imageY, setImageY, "imgY", 0, false)                              \
  P(Real, imageScaleX, setImageScaleX, "imgW", 1, false)                   \
  P(Real, imageScaleY, setImageScaleY, "imgH", 1, false)                   \
  P(Text, frameLabel, setFrameLabel, "frame", "", false)                   \
  P(Text, framePrefix, setFramePrefix, "prefix", "", false)                \
  P(Text, hoverState, setHoverState, "hover", "", false)                   \
  P(Text, restState, setRestState, "rest", "rest", false)                  \
  P(Text, moveState, setMoveState, "move", "move", false)                  \
  P(Text, speakState, setSpeakState, "speak", "speak", false)              \
  P(Text, diaRestState, setDiaRestState, "diaRest", "rest", false)         \
  P(Text, blendMode, setBlendMode, "blend", "normal", false)               \
  P(Real, alpha, setAlpha, "alpha", 1, false)                              \
  P(Bool, bitmapCached, setBitmapCached, "bitmap", false, false)           \
  P(Bool, hitEnabled, setHitEnabled, "hit", true, false)                   \
  P(Int, hitX, setHitX, "hitX", 0, false)                                  \
  P(Int, hitY, setHitY, "hitY", 0, false)                                  \
  P(Int, hitWidth, setHitWidth, "hitW", 0, false)                          \
  P(Int, hitHeight, setHitHeight, "hitH", 0, false)                        \
  P(Text, hitShape, setHitShape, "shape", "rect", false)                   \
  P(Int, rotation, setRotation, "rotate", 0, false)                        \
  P(Bool, floatEnabled, setFloatEnabled, "float", false, false)            \
  P(Bool, mouseEnabled, setMouseEnabled, "mouse", true, false)             \
  P(Text, hoverCursor, setHoverCursor, "cursor", "", false)                \
  P(Color, subtitleColor, setSubtitleColor, "subtitle", 0xFFFFFF, false)   \
  P(Real, tweenRate, setTweenRate, "tween", 0, false)                      \
  P(Int, clickAction, setClickAction, "onclick", 0, false)                 \
  P(Int, turnView, setTurnView, "turn", 0, true)                           \
  P(Text, scaleFilter, setScaleFilter, "scale", "", false)                 \
  P(Text, colorFilter, setColorFilter, "color", "", false)                 \
  P(Text, rateFilter, setRateFilter, "rate", "", false)                    \
  P(Text, blurFilter, setBlurFilter, "blur", "", false)                    \
  P(Bool, scrollEnabled, setScrollEnabled, "scroller", false, false)       \
  P(Text, parallaxAxis, setParallaxAxis, "parallax", "", false)            \
  P(Int, scrollMarginLeft, setScrollMarginLeft, "scrollL", 0, false)       \
  P(Int, scrollMarginRight, setScrollMarginRight, "scrollR", 0, false)     \
  P(Int, scrollMarginTop, setScrollMarginTop, "scrollT", 0, false)         \
  P(Int, scrollMarginBottom, setScrollMarginBottom, "scrollB", 0, false)

namespace state_types {
using Int = std::int32_t;
using Real = double;
using Text = std::string;
using Bool = bool;
using Color = std::uint32_t;
}  // namespace state_types

// The file values of one state (the built-in defaults until the element is read).
struct RoomLayerStateData {
#define VINTREL_STATE_FIELD(T, name, setter, attr, def, front) state_types::T name = def;
  VINTREL_LAYER_STATE_PROPERTIES(VINTREL_STATE_FIELD)
#undef VINTREL_STATE_FIELD
};

enum class StatePropertyType { Int, Real, Text, Bool, Color };

struct StatePropertyInfo {
  const char* property;   // "imageEnabled"
  const char* attribute;  // "img": file attribute and game-state key
  StatePropertyType type;
};

class RoomLayerState : public DataModel {
 public:
  static constexpr int NUM_PROPERTIES = 44;
  // The view that reading turnView always gives.
  static constexpr int FRONT_VIEW = 5;

  RoomLayerState(std::string id, std::weak_ptr<RoomLayer> layer);
  // Made bound to its layer's namespace.
  static std::shared_ptr<RoomLayerState> create(std::string id, const std::shared_ptr<RoomLayer>& layer);

  // The 44 properties in table order.
  static const std::vector<StatePropertyInfo>& properties();
  // The property of that name (property names, not attributes), or null.
  static const StatePropertyInfo* findProperty(std::string_view property);

  // Attributes of `state`, then of its `param` children; `title`, `actions`, `items`, `vars`.
  void parse(const platform::XmlRef& element) override;
  void destroy() override;
  // Takes the namespace of this state in the layer's namespace.
  void bind(const fileio::Cache& layerCache);

  std::shared_ptr<RoomLayer> parent() const { return _layer.lock(); }
  int index() const { return _index; }
  void setIndex(int index) { _index = index; }
  // The title in the current language; "" without one.
  std::string title() const { return _selectLanguage(_title.node); }
  // Made from the state's `actions` and `items` children when first asked for.
  const std::shared_ptr<ActionList>& actions() const;
  const std::shared_ptr<ActionList>& itemActions() const;
  // A fresh copy of the `vars` element on every call; none for a state without one.
  platform::XmlRef actionProps() const;
  // The file values (the defaults until the element is read).
  const RoomLayerStateData& fileData() const;

#define VINTREL_STATE_ACCESSORS(T, name, setter, attr, def, front) \
  state_types::T name() const;                                     \
  void setter(const state_types::T& value);
  VINTREL_LAYER_STATE_PROPERTIES(VINTREL_STATE_ACCESSORS)
#undef VINTREL_STATE_ACCESSORS

  // The property of that name as a value (also id, index and title); none for another name.
  std::optional<utils::Value> getProperty(std::string_view property) const;
  // Writes the property of that name from an attribute text, converted as the file attributes
  // are; false (nothing written) for a name that is not one of the 44 properties.
  bool setProperty(std::string_view property, std::string_view text);

 private:
  template <class T>
  T _read(const char* key, const T& fileValue) const;
  void _write(const char* key, utils::Value value, utils::Value fileValue);

  std::weak_ptr<RoomLayer> _layer;
  int _index = -1;
  mutable RoomLayerStateData _data;
  // Elements read but not yet applied to _data (a state read twice has more than one).
  mutable platform::XmlRef _pending;
  mutable std::vector<platform::XmlRef> _pendingMore;
  platform::XmlRef _title;
  platform::XmlRef _vars;
  platform::XmlRef _actionsElement;
  platform::XmlRef _itemsElement;
  std::shared_ptr<const std::string> _file;
  mutable std::shared_ptr<ActionList> _actions;
  mutable std::shared_ptr<ActionList> _itemActions;
};

}  // namespace vintrel::model
