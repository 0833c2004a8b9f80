#pragma once
// The fire hosts: seven clips that bring live fire into rooms (a fireplace, torches, a brazier,
// a burning figure). On its first frame a host builds one or three of the platform's fire
// effects and puts an art clip of its library on top of them, so the fire seems to come out of
// the art. One class serves all seven, driven by a table of what each builds.
//
// A host builds once per instance, on frame 1 only: shown on another frame it builds nothing.
// An art clip its library does not hold is left out (the fires stay), with one trace line.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fire_effect.h"
#include "platform/movie_clip.h"

namespace vintrel::media {
class SymbolSpace;
}

namespace vintrel::content {

// One fire of a host, in the host's coordinates.
struct FireSpec {
  double x = 0, y = 0;
  int width = 0, height = 0;  // 0 x 0: the fixed-size effect `FuegoPasillo`
  double xFrom = 0, xTo = 0, baseY = 0;
  int flame = 0, smoke = 0;
};

struct FireHostSpec {
  std::string name;
  std::vector<FireSpec> fires;
  std::string art;       // the art clip's symbol
  double artX = 0, artY = 0;
  std::string artField;  // the field (and child name) that holds it
};

// The seven hosts, in table order.
const std::vector<FireHostSpec>& fireHostTable();
const FireHostSpec* findFireHost(std::string_view name);

// The fixed 150 x 150 effect that "lib/PasilloPrevia.alb" holds as a symbol.
class FuegoPasillo : public platform::FireEffect {
 public:
  FuegoPasillo() : platform::FireEffect(150, 150) {}
};

class FireHost : public platform::MovieClip {
 public:
  FireHost(platform::TimelinePtr timeline, const FireHostSpec& spec, std::weak_ptr<const media::SymbolSpace> space);

  const FireHostSpec& spec() const { return _spec; }
  // `mFire`, `mFire2`, `mFire3`: null until built (or beyond the host's count).
  std::shared_ptr<platform::FireEffect> mFire() const { return fire(0); }
  std::shared_ptr<platform::FireEffect> mFire2() const { return fire(1); }
  std::shared_ptr<platform::FireEffect> mFire3() const { return fire(2); }
  // The art clip (`lenos`, `antorcha`, `antorchas`, `pebetero`, `mandragoraAbrasada`).
  std::shared_ptr<platform::MovieClip> art() const { return _art; }
  bool built() const { return _built; }

 private:
  std::shared_ptr<platform::FireEffect> fire(std::size_t i) const { return i < _fires.size() ? _fires[i] : nullptr; }
  void build();

  const FireHostSpec& _spec;
  std::weak_ptr<const media::SymbolSpace> _space;
  std::vector<std::shared_ptr<platform::FireEffect>> _fires;
  std::shared_ptr<platform::MovieClip> _art;
  bool _built = false;
};

// Binds the seven hosts and `FuegoPasillo` by class name.
void defineFireBehaviours();

}  // namespace vintrel::content
