/*
 * Holds the table of fire hosts and builds each one's display from its row. defineFireBehaviours
 * binds a factory for each row by name; the factory makes a FireHost, whose script on frame 1
 * calls build, which adds the row's fires and then the art clip. Hosts and factories keep
 * references to the rows, so the table must stay in place for as long as they live.
 */
#include "content/fire_hosts.h"

#include "platform/trace.h"
#include "player/media/behaviours.h"
#include "player/media/symbol_space.h"

namespace vintrel::content {

using platform::FireEffect;
using platform::Trace;

const std::vector<FireHostSpec>& fireHostTable() {
  static const std::vector<FireHostSpec> table = [] {
    // Values follow FireSpec's field order: the third torch sits at (470, -60), is 200 x 150, has
    // xFrom and xTo both 100 and baseY 180, with flame 10 and smoke 2.
    const std::vector<FireSpec> torches = {{-5, 0, 200, 150, 80, 80, 180, 10, 2},
                                           {320, -10, 200, 150, 80, 80, 180, 10, 2},
                                           {470, -60, 200, 150, 100, 100, 180, 10, 2}};
    return std::vector<FireHostSpec>{
        {"LlamaChimenea", {{0, 0, 550, 150, 75, 175, 200, 18, 2}}, "Lenos", 10, 100, "lenos"},
        {"LlamaFuga", {{0, 0, 150, 150, 100, 100, 160, 18, 2}}, "AntorchaFuga", 35, 110, "antorcha"},
        {"LlamaAntorchasPasillo", torches, "AntorchasPasillo", 0, 40, "antorchas"},
        {"LlamaAntorchasPasilloPost", torches, "AntorchasPasilloPostGemelas", 0, 40, "antorchas"},
        {"LlamaPasillo", {{0, 0, 0, 0, 100, 100, 160, 18, 2}}, "AntorchaPasillo", 35, 110, "antorcha"},
        {"LlamaGul", {{0, 0, 200, 150, 80, 130, 160, 18, 2}}, "Pebetero", 0, 100, "pebetero"},
        {"LlamaMandragora", {{0, 0, 550, 150, 75, 120, 200, 18, 2}}, "MandragoraAbrasada", 10, 100,
         "mandragoraAbrasada"},
    };
  }();
  return table;
}

const FireHostSpec* findFireHost(std::string_view name) {
  for (const auto& s : fireHostTable())
    if (s.name == name) return &s;
  return nullptr;
}

FireHost::FireHost(platform::TimelinePtr timeline, const FireHostSpec& spec, std::weak_ptr<const media::SymbolSpace> space)
    : platform::MovieClip(std::move(timeline)), _spec(spec), _space(std::move(space)) {
  addFrameScript(1, [](platform::MovieClip& clip) { static_cast<FireHost&>(clip).build(); });
}

void FireHost::build() {
  if (_built) return;
  // Set before anything is made, so a return to frame 1 adds no second set, and missing art is not
  // looked for again.
  _built = true;
  static const char* const kFields[] = {"mFire", "mFire2", "mFire3"};
  for (std::size_t i = 0; i < _spec.fires.size(); ++i) {
    const FireSpec& f = _spec.fires[i];
    std::shared_ptr<FireEffect> fx;
    // LlamaPasillo's row is 0 x 0 and takes this branch, which gives a 150 x 150 effect.
    if (f.width == 0 && f.height == 0) fx = std::make_shared<FuegoPasillo>();
    else fx = FireEffect::create(f.width, f.height);
    fx->setEmitter(f.xFrom, f.xTo, f.baseY);
    fx->setParticles(f.flame, f.smoke);
    fx->setPosition(f.x, f.y);
    fx->setName(i < 3 ? kFields[i] : "mFire" + std::to_string(i + 1));
    _fires.push_back(fx);
    addChild(fx);
  }
  auto space = _space.lock();
  _art = space ? space->newClip(_spec.art) : nullptr;
  if (!_art) {
    Trace::warning("[Fire] " + _spec.name + ": the art clip " + _spec.art + " is not defined; the fire shows alone.");
    return;
  }
  _art->setPosition(_spec.artX, _spec.artY);
  _art->setName(_spec.artField);
  // Added after the fires, so it is drawn over them.
  addChild(_art);
}

void defineFireBehaviours() {
  for (const auto& spec : fireHostTable()) {
    media::Behaviours::define(spec.name, [&spec](const media::BehaviourContext& c) {
      return std::make_shared<FireHost>(c.timeline, spec, c.space);
    });
  }
  media::Behaviours::define("FuegoPasillo", [](const media::BehaviourContext&) { return std::make_shared<FuegoPasillo>(); });
}

}  // namespace vintrel::content
