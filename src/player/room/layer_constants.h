#pragma once
// The names of layer kinds, pointer area shapes, the two reserved layer ids and the parallax
// axes of planes.
namespace vintrel::room {

struct LayerType {
  static constexpr const char* AVATAR = "avatar";
  static constexpr const char* BACKGROUND = "background";
  static constexpr const char* PLANE = "plane";
  static constexpr const char* PUPPET = "puppet";
};

struct HitAreaShape {
  static constexpr const char* RECT = "rect";
  static constexpr const char* ELLIPSE = "ellipse";
};

struct LayerInstanceName {
  static constexpr const char* AVATAR = "_avatar";
  static constexpr const char* BACKGROUND = "_bg";
};

struct ParallaxAxis {
  static constexpr const char* NONE = "";
  static constexpr const char* X = "x";
  static constexpr const char* Y = "y";
  static constexpr const char* X_AND_Y = "xy";
};

}  // namespace vintrel::room
