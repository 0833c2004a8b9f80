#include "player/media/file_symbols.h"

#include "events/vintrel_event.h"
#include "platform/text_field.h"
#include "platform/trace.h"
#include "player/media/behaviours.h"

namespace vintrel::media {

using platform::DisplayObjectPtr;
using platform::MovieClip;
using platform::Trace;

namespace {

// The build in progress on this thread: how deep ClipSymbol::build calls nest and how many
// objects the outermost one has made.
thread_local int t_buildDepth = 0;
thread_local int t_buildObjects = 0;
thread_local bool t_budgetExceeded = false;

// Counts one object of the build in progress; false once the budget is spent. Objects made
// outside a build (a clip on the stage entering a frame) are not counted: a nested clip made
// there starts a build, and so a budget, of its own.
bool spend() {
  if (t_buildDepth == 0) return true;
  if (t_budgetExceeded) return false;
  if (++t_buildObjects > ClipSymbol::kMaxObjectsPerBuild) {
    t_budgetExceeded = true;
    return false;
  }
  return true;
}

// A flag shared by the copies of one placement's factory, so a problem is reported once.
struct Once {
  bool done = false;
  bool first() {
    if (done) return false;
    done = true;
    return true;
  }
};

std::shared_ptr<platform::TextField> makeText(const TextDef& t) {
  auto tf = platform::TextField::create();
  tf->setDefaultTextFormat(t.format);
  tf->setMultiline(t.multiline);
  tf->setWordWrap(t.wordWrap);
  tf->setSize(t.width, t.height);
  tf->setSelectable(t.selectable);
  if (t.border) {
    tf->setBorder(true);
    tf->setBorderColor(t.borderColor);
  }
  if (t.background) {
    tf->setBackground(true);
    tf->setBackgroundColor(t.backgroundColor);
  }
  if (t.input) tf->setType(platform::TextFieldType::Input);
  tf->setMaxChars(t.maxChars);
  if (t.html) tf->setHtmlText(t.text);
  else tf->setText(t.text);
  tf->setAutoSize(t.autoSize);
  return tf;
}

platform::FrameAction makeAction(const FrameActionDef& a, const std::string& className) {
  switch (a.op) {
    case FrameActionDef::Op::Stop:
      return [](MovieClip& c) { c.stop(); };
    case FrameActionDef::Op::Play:
      return [](MovieClip& c) { c.play(); };
    case FrameActionDef::Op::GotoAndPlay:
      return [target = a.target](MovieClip& c) { c.gotoAndPlay(std::string_view(target)); };
    case FrameActionDef::Op::GotoAndStop:
      return [target = a.target](MovieClip& c) { c.gotoAndStop(std::string_view(target)); };
    case FrameActionDef::Op::AnimComplete:
      // The end of an animation: the clip stops and tells the layer that holds it.
      return [](MovieClip& c) {
        c.stop();
        events::VintrelEvent e(events::VintrelEvent::ANIMATION_COMPLETE);
        c.dispatchEvent(e);
      };
    case FrameActionDef::Op::Call:
      break;
  }
  auto once = std::make_shared<Once>();
  return [name = a.name, arg = a.arg, className, once](MovieClip& c) {
    if (auto fn = Behaviours::findAction(name)) {
      fn(c, arg);
    } else if (once->first()) {
      Trace::warning("[Library] " + className + ": the built-in action \"" + name + "\" is not defined.");
    }
  };
}

}  // namespace

// What one placement's factory needs. The timeline owns these, so that the factories can hold a
// plain pointer: frame placements are copied to every frame they span, and a factory of one
// pointer is copied without an allocation.
struct ClipSymbol::PlacementData {
  PlacementDef::Kind kind = PlacementDef::Kind::Shape;
  std::weak_ptr<LibraryContent> content;
  std::weak_ptr<const SymbolSpace> space;
  std::string ref;   // bitmap entry or symbol class
  std::string host;  // the symbol that places it
  bool smoothing = false;
  bool mouse = true;
  std::shared_ptr<const platform::Graphics> shape;
  std::shared_ptr<const TextDef> text;
  mutable Once reported;

  DisplayObjectPtr make() const {
    if (!spend()) return nullptr;
    switch (kind) {
      case PlacementDef::Kind::Bitmap: {
        auto c = content.lock();
        if (!c) return nullptr;
        auto data = c->bitmap(ref, host);
        if (!data) return nullptr;
        return platform::Bitmap::create(std::move(data), smoothing);
      }
      case PlacementDef::Kind::Shape: {
        auto s = platform::Shape::create();
        if (shape) s->graphics() = *shape;
        return s;
      }
      case PlacementDef::Kind::Text: {
        if (!text) return nullptr;
        auto tf = makeText(*text);
        tf->setMouseEnabled(mouse);
        return tf;
      }
      case PlacementDef::Kind::Symbol:
        break;
    }
    auto sp = space.lock();
    if (!sp) return nullptr;
    // The file's own definition first, then the shared name space.
    auto own = content.lock();
    auto cls = sp->findFor(own.get(), ref);
    std::shared_ptr<MovieClip> clip = cls ? cls->instantiate().clip : nullptr;
    if (!clip) {
      if (reported.first())
        Trace::warning("[Library] " + host + " places " + ref + ", which is no clip symbol" +
                       (cls ? " that can be built." : " defined by any library."));
      return nullptr;
    }
    clip->setMouseEnabled(mouse);
    return clip;
  }
};

namespace {
// A timeline that keeps its placements' factory data.
struct OwningTimeline final : platform::Timeline {
  using Timeline::Timeline;
  std::vector<std::unique_ptr<ClipSymbol::PlacementData>> data;
};
}  // namespace

ClipSymbol::ClipSymbol(std::shared_ptr<const ClipDef> def, std::shared_ptr<LibraryContent> content,
                       std::weak_ptr<const SymbolSpace> space)
    : SymbolClass(KeptName{def->className}), _def(std::move(def)), _content(std::move(content)), _space(std::move(space)) {
  readBody();
}

ClipSymbol::ClipSymbol(std::shared_ptr<const Manifest> manifest, std::size_t index,
                       std::shared_ptr<LibraryContent> content, std::weak_ptr<const SymbolSpace> space)
    : SymbolClass(KeptName{manifest->clips.at(index).className}),
      _def(manifest, &manifest->clips[index]),
      _index(index),
      _content(std::move(content)),
      _space(std::move(space)) {
  if (_def->bodyPending) _pendingIn = std::move(manifest);
  else readBody();
}

void ClipSymbol::readBody() const {
  if (_bodyRead) return;
  _bodyRead = true;
  if (_pendingIn) {
    auto manifest = std::move(_pendingIn);
    _pendingIn.reset();
    const std::size_t from = manifest->readClipBody(_index);
    const std::string file = _content ? _content->path() : std::string();
    for (std::size_t i = from; i < manifest->problems.size(); ++i) {
      const auto& p = manifest->problems[i];
      std::string line = "[Library] " + file + ": " + p.describe();
      if (p.serious) Trace::warning(line);
      else Trace::debug(line);
    }
  }
  for (const auto& p : _def->placements)
    if (p.kind == PlacementDef::Kind::Bitmap && std::find(_bitmaps.begin(), _bitmaps.end(), p.ref) == _bitmaps.end())
      _bitmaps.push_back(p.ref);
}

const platform::TimelinePtr& ClipSymbol::timeline() const {
  if (_timeline) return _timeline;
  readBody();
  // Built from the parsed form when the first instance is made: most symbols of a library are
  // never shown in a given run, and loading stays a matter of reading the manifest.
  auto tl = std::make_shared<OwningTimeline>(_def->frames);
  tl->data.reserve(_def->placements.size());
  for (const auto& l : _def->labels) tl->addLabel(l.name, l.frame);
  // Each frame's list sized at once: a placement is copied to every frame it spans.
  std::vector<long> perFrame(static_cast<std::size_t>(tl->totalFrames()) + 1);
  for (const auto& p : _def->placements) {
    if (p.first < 1 || p.last > tl->totalFrames() || p.first > p.last) continue;
    ++perFrame[static_cast<std::size_t>(p.first - 1)];
    --perFrame[static_cast<std::size_t>(p.last)];
  }
  long running = 0;
  for (int f = 1; f <= tl->totalFrames(); ++f) {
    running += perFrame[static_cast<std::size_t>(f - 1)];
    if (running > 0) tl->reservePlacements(f, static_cast<std::size_t>(running));
  }
  for (const auto& p : _def->placements) tl->addPlacementSpan(p.first, p.last, makePlacement(p, tl->data));
  for (const auto& a : _def->actions) tl->addAction(a.frame, makeAction(a, _def->className));
  if (_def->program) {
    if (const ProgramRunner& runner = Behaviours::programRunner()) runner.compile(_def->program, *tl);
  }
  _timeline = std::move(tl);
  return _timeline;
}

platform::FramePlacement ClipSymbol::makePlacement(const PlacementDef& p, std::vector<std::unique_ptr<PlacementData>>& store) const {
  platform::FramePlacement fp = p.look;
  auto d = std::make_unique<PlacementData>();
  d->kind = p.kind;
  d->content = _content;
  d->space = _space;
  d->ref = p.ref;
  d->host = _def->className;
  d->smoothing = p.smoothing;
  d->mouse = p.mouseEnabled;
  d->shape = p.shape;
  d->text = p.text;
  const PlacementData* raw = d.get();
  store.push_back(std::move(d));
  fp.factory = [raw]() -> DisplayObjectPtr { return raw->make(); };
  return fp;
}

std::string ClipSymbol::behaviourName() const {
  if (!_def->behaviour.empty()) return _def->behaviour;
  if (Behaviours::defined(_def->className)) return _def->className;
  return {};
}

std::shared_ptr<MovieClip> ClipSymbol::build() const {
  readBody();
  for (const auto& file : _bitmaps)
    if (!_content || !_content->bitmap(file, _def->className)) return nullptr;

  const bool outermost = t_buildDepth == 0;
  if (outermost) {
    t_buildObjects = 0;
    t_budgetExceeded = false;
  }
  ++t_buildDepth;
  if (!spend()) {
    --t_buildDepth;
    return nullptr;
  }
  std::shared_ptr<MovieClip> clip;
  try {
    std::string behaviour = behaviourName();
    if (!behaviour.empty()) {
      if (auto factory = Behaviours::find(behaviour)) {
        clip = factory(BehaviourContext{timeline(), _def->className, _space});
        if (!clip) Trace::warning("[Library] " + _def->className + ": the behaviour " + behaviour + " made no clip.");
      } else if (!_behaviourReported) {
        _behaviourReported = true;
        Trace::warning("[Library] " + _def->className + ": the behaviour " + behaviour +
                       " is not defined; the symbol is built as a plain clip.");
        clip = MovieClip::create(timeline());
      } else {
        clip = MovieClip::create(timeline());
      }
    } else if (_def->program && Behaviours::programRunner()) {
      clip = Behaviours::programRunner().make(timeline(), _def->className);
    } else {
      clip = MovieClip::create(timeline());
    }
    if (clip && _def->hitArea) {
      auto hit = platform::Sprite::create();
      hit->graphics() = *_def->hitArea;
      hit->setName("hitArea");
      hit->setVisible(false);
      hit->setMouseEnabled(false);
      clip->addChild(hit);
      clip->setHitArea(hit);
    }
  } catch (const std::exception& ex) {
    Trace::error("[Library] " + _def->className + " cannot be built: " + ex.what());
    clip = nullptr;
  } catch (...) {
    clip = nullptr;
  }
  --t_buildDepth;
  if (outermost && t_budgetExceeded) {
    Trace::error("[Library] " + _def->className + " would make more than " + std::to_string(kMaxObjectsPerBuild) +
                 " objects (symbols placing each other); it is not built.");
    t_budgetExceeded = false;
    return nullptr;
  }
  return clip;
}

SymbolInstance SoundSymbol::instantiate() const {
  SymbolInstance out;
  out.sound = _content->sound(std::string(_def->file), std::string(name()));
  return out;
}

SoundSymbols::SoundSymbols(std::shared_ptr<const Manifest> manifest, std::shared_ptr<LibraryContent> content)
    : _manifest(std::move(manifest)), _content(std::move(content)) {
  const auto& defs = _manifest->sounds;
  if (defs.empty()) return;
  // Raw storage: the symbols can be neither copied nor moved, and never need to be.
  _symbols = std::allocator<SoundSymbol>().allocate(defs.size());
  for (; _size < defs.size(); ++_size) ::new (static_cast<void*>(_symbols + _size)) SoundSymbol(defs[_size], *_content);
}

SoundSymbols::~SoundSymbols() {
  for (std::size_t i = _size; i > 0; --i) _symbols[i - 1].~SoundSymbol();
  if (_symbols) std::allocator<SoundSymbol>().deallocate(_symbols, _manifest->sounds.size());
}

}  // namespace vintrel::media
