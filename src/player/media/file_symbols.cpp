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

ClipSymbol::ClipSymbol(std::shared_ptr<const ClipDef> def, std::shared_ptr<LibraryContent> content,
                       std::weak_ptr<const SymbolSpace> space)
    : SymbolClass(def->className), _def(std::move(def)), _content(std::move(content)), _space(std::move(space)) {
  auto tl = std::make_shared<platform::Timeline>(_def->frames);
  for (const auto& l : _def->labels) tl->addLabel(l.name, l.frame);
  for (const auto& p : _def->placements) {
    tl->addPlacementSpan(p.first, p.last, makePlacement(p));
    if (p.kind == PlacementDef::Kind::Bitmap &&
        std::find(_bitmaps.begin(), _bitmaps.end(), p.ref) == _bitmaps.end())
      _bitmaps.push_back(p.ref);
  }
  for (const auto& a : _def->actions) tl->addAction(a.frame, makeAction(a, name()));
  _timeline = std::move(tl);
}

platform::FramePlacement ClipSymbol::makePlacement(const PlacementDef& p) const {
  platform::FramePlacement fp = p.look;
  const bool mouse = p.mouseEnabled;
  switch (p.kind) {
    case PlacementDef::Kind::Bitmap: {
      std::weak_ptr<LibraryContent> content = _content;
      fp.factory = [content, file = p.ref, user = name(), smoothing = p.smoothing]() -> DisplayObjectPtr {
        auto c = content.lock();
        if (!c || !spend()) return nullptr;
        auto data = c->bitmap(file, user);
        if (!data) return nullptr;
        return platform::Bitmap::create(std::move(data), smoothing);
      };
      break;
    }
    case PlacementDef::Kind::Shape:
      fp.factory = [g = p.shape]() -> DisplayObjectPtr {
        if (!spend()) return nullptr;
        auto s = platform::Shape::create();
        if (g) s->graphics() = *g;
        return s;
      };
      break;
    case PlacementDef::Kind::Text:
      fp.factory = [t = p.text, mouse]() -> DisplayObjectPtr {
        if (!t || !spend()) return nullptr;
        auto tf = makeText(*t);
        tf->setMouseEnabled(mouse);
        return tf;
      };
      break;
    case PlacementDef::Kind::Symbol: {
      auto once = std::make_shared<Once>();
      fp.factory = [space = _space, ref = p.ref, host = name(), mouse, once]() -> DisplayObjectPtr {
        auto sp = space.lock();
        if (!sp || !spend()) return nullptr;
        auto cls = sp->find(ref);
        std::shared_ptr<MovieClip> clip = cls ? cls->instantiate().clip : nullptr;
        if (!clip) {
          if (once->first())
            Trace::warning("[Library] " + host + " places " + ref + ", which is no clip symbol" +
                           (cls ? " that can be built." : " defined by any library."));
          return nullptr;
        }
        clip->setMouseEnabled(mouse);
        return clip;
      };
      break;
    }
  }
  return fp;
}

std::string ClipSymbol::behaviourName() const {
  if (!_def->behaviour.empty()) return _def->behaviour;
  if (Behaviours::defined(name())) return name();
  return {};
}

std::shared_ptr<MovieClip> ClipSymbol::build() const {
  for (const auto& file : _bitmaps)
    if (!_content || !_content->bitmap(file, name())) return nullptr;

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
        clip = factory(BehaviourContext{_timeline, name()});
        if (!clip) Trace::warning("[Library] " + name() + ": the behaviour " + behaviour + " made no clip.");
      } else if (!_behaviourReported) {
        _behaviourReported = true;
        Trace::warning("[Library] " + name() + ": the behaviour " + behaviour +
                       " is not defined; the symbol is built as a plain clip.");
        clip = MovieClip::create(_timeline);
      } else {
        clip = MovieClip::create(_timeline);
      }
    } else {
      clip = MovieClip::create(_timeline);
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
    Trace::error("[Library] " + name() + " cannot be built: " + ex.what());
    clip = nullptr;
  } catch (...) {
    clip = nullptr;
  }
  --t_buildDepth;
  if (outermost && t_budgetExceeded) {
    Trace::error("[Library] " + name() + " would make more than " + std::to_string(kMaxObjectsPerBuild) +
                 " objects (symbols placing each other); it is not built.");
    t_budgetExceeded = false;
    return nullptr;
  }
  return clip;
}

SymbolInstance SoundSymbol::instantiate() const {
  SymbolInstance out;
  if (_content) out.sound = _content->sound(_file, name());
  return out;
}

}  // namespace vintrel::media
