/*
 * Loads the credits' values once, at construction, then cycles through passes while the clip is on
 * the stage. setTextScroll builds a pass and starts its fade timer and frame step; the timer only
 * sets _fade, while _animateText moves and fades the canvas, ends the pass and sets the halt
 * timer, which leads through holdScroll back to setTextScroll. A null _canvas means no pass is on
 * show, and a zero id means that timer or listener is not set. The host clips make the scroller
 * and are bound by class name.
 */
#include "content/credits.h"

#include <pugixml.hpp>

#include "content/content_env.h"
#include "platform/input_events.h"
#include "platform/trace.h"
#include "player/media/behaviours.h"
#include "utils/convert.h"

namespace vintrel::content {

using platform::Trace;

namespace {

// The element's text; none when the element is missing.
std::optional<std::string> valueOf(const pugi::xml_node& root, const char* name) {
  pugi::xml_node n = root.child(name);
  if (!n) return std::nullopt;
  return std::string(n.text().get());
}

// A missing element or a value that is not finite gives 0, so the conversions in xmlFileLoaded get
// a finite number.
double numberOf(const pugi::xml_node& root, const char* name) {
  auto v = valueOf(root, name);
  if (!v) {
    Trace::debug(std::string("[Credits] ") + name + " is missing; it reads 0.");
    return 0;
  }
  double d = utils::readNumber(*v);
  return std::isfinite(d) ? d : 0;
}

}  // namespace

// The clip is not on the stage yet while it is being built, so this load starts no pass;
// onAddedToStage starts the first one.
Credits::Credits(std::string url) : _url(std::move(url)) { loadXmlFile(_url); }

Credits::~Credits() { stopAll(); }

void Credits::loadXmlFile(const std::string& url) {
  if (auto text = readContentText(url)) xmlFileLoaded(*text);
}

void Credits::xmlFileLoaded(const std::string& text) {
  pugi::xml_document doc;
  // Each early return leaves _loaded false, and setTextScroll then builds nothing.
  if (!doc.load_buffer(text.data(), text.size())) return;
  pugi::xml_node root = doc.child("scrollEffect");
  if (!root) return;
  CreditsValues& v = _values;
  v.textScrollDuration = utils::toInt32(numberOf(root, "textScrollDuration"));
  v.haltUntilNextScroll = utils::toInt32(numberOf(root, "haltUntilNextScroll"));
  v.textColorValue = utils::toUint32(numberOf(root, "textColorValue"));
  v.textSizeValue = utils::toInt32(numberOf(root, "textSizeValue"));
  v.textFldWidth = utils::toInt32(numberOf(root, "textFldWidth"));
  v.textAlignment = valueOf(root, "textAlignment").value_or("");
  v.rotationXValue = utils::toInt32(numberOf(root, "rotationXValue"));
  v.scrollSpeedY = numberOf(root, "scrollSpeedY");
  v.fadeOutSpeed = numberOf(root, "fadeOutSpeed");
  v.texttoscroll = valueOf(root, "texttoscroll").value_or("");
  if (!platform::parseTextAlign(v.textAlignment, _align)) {
    _align = platform::TextAlign::Left;
    Trace::debug("[Credits] the text alignment \"" + v.textAlignment + "\" is not known; the text is left aligned.");
  }
  _loaded = true;
  if (stage()) setTextScroll();
}

void Credits::setTextScroll() {
  if (!_loaded || _canvas) return;
  _haltTimer = 0;
  platform::TextFormat format;
  format.font = "Arial";
  format.color = 0xFFFFFF;
  format.bold = true;
  format.italic = false;
  format.underline = false;
  format.align = _align;
  _field = platform::TextField::create();
  _field->setDefaultTextFormat(format);
  _field->setEmbedFonts(false);
  _field->setSelectable(false);
  _field->setMultiline(true);
  _field->setWordWrap(true);
  _field->setWidth(_values.textFldWidth);
  _field->setAutoSize(platform::TextFieldAutoSize::Center);
  _field->setMouseEnabled(false);
  _field->setHtmlText(_values.texttoscroll);
  _canvas = platform::Sprite::create();
  _canvas->addChild(_field);
  // Placed after the field is added because the centring uses the canvas's width with the text in
  // it: a canvas 600 wide goes to x = 640 - 300 = 340.
  _canvas->setPosition(DESIGN_WIDTH / 2 - _canvas->width() / 2, DESIGN_HEIGHT);
  _canvas->setAlpha(1);
  addChild(_canvas);
  _fade = false;
  if (auto* timers = contentTimers()) {
    // Weak, so that a pending timer does not keep the scroller alive; lock gives null once it is
    // gone.
    std::weak_ptr<EventDispatcher> weak = weak_from_this();
    _scrollTimer = timers->callLater(_values.textScrollDuration, [weak] {
      if (auto self = std::static_pointer_cast<Credits>(weak.lock())) self->finishScrollAndFadeOut();
    });
  }
  if (!_step) {
    std::weak_ptr<EventDispatcher> weak = weak_from_this();
    _step = on(platform::StageEvent::ENTER_FRAME, [weak](platform::Event&) {
      if (auto self = std::static_pointer_cast<Credits>(weak.lock())) self->_animateText();
    });
  }
}

void Credits::finishScrollAndFadeOut() {
  _scrollTimer = 0;
  _fade = true;
}

// The text still rises while it fades. With a fadeOutSpeed of 0.25 the opacity goes from 1 through
// 0.75, 0.5 and 0.25 to 0 in four frames, and the fifth ends the pass and starts the blank.
void Credits::_animateText() {
  if (!_canvas) return;
  _canvas->setY(_canvas->y() - RISE);
  if (!_fade) return;
  if (_canvas->alpha() > 0) {
    _canvas->setAlpha(_canvas->alpha() - _values.fadeOutSpeed);
    return;
  }
  endPass();
  if (auto* timers = contentTimers()) {
    std::weak_ptr<EventDispatcher> weak = weak_from_this();
    _haltTimer = timers->callLater(_values.haltUntilNextScroll, [weak] {
      if (auto self = std::static_pointer_cast<Credits>(weak.lock())) self->holdScroll();
    });
  }
}

void Credits::holdScroll() {
  _haltTimer = 0;
  setTextScroll();
  Trace::debug("[Credits] holdScroll: " + std::to_string(numChildren()) + " children");
}

void Credits::endPass() {
  _fade = false;
  if (_step) removeEventListener(_step);
  _step = 0;
  // Cancelled so that the timer of a pass cut short cannot start the fade of the next one early.
  if (auto* timers = contentTimers(); timers && _scrollTimer) timers->cancel(_scrollTimer);
  _scrollTimer = 0;
  if (_canvas) {
    if (_field) _canvas->removeChild(_field.get());
    removeChild(_canvas.get());
  }
  _field = nullptr;
  _canvas = nullptr;
}

// endPass leaves the halt timer alone, so a full stop also cancels it here; otherwise holdScroll
// could begin a pass off the stage.
void Credits::stopAll() {
  endPass();
  if (auto* timers = contentTimers(); timers && _haltTimer) timers->cancel(_haltTimer);
  _haltTimer = 0;
}

void Credits::onAddedToStage() {
  platform::MovieClip::onAddedToStage();
  if (!_canvas && !_haltTimer) setTextScroll();
}

void Credits::onRemovedFromStage() {
  platform::MovieClip::onRemovedFromStage();
  stopAll();
}

CreditosFinales::CreditosFinales(platform::TimelinePtr timeline, bool english)
    : platform::MovieClip(std::move(timeline)), _english(english) {
  addFrameScript(1, [](platform::MovieClip& clip) {
    auto& host = static_cast<CreditosFinales&>(clip);
    // Frame 1 can be entered again; the scroller made the first time stays.
    if (host._scroller) return;
    if (host._english) host._scroller = std::make_shared<CreditsEN>();
    else host._scroller = std::make_shared<Credits>();
    host._scroller->setName(host._english ? "mCreditosEN" : "mCreditos");
    host.addChild(host._scroller);
  });
}

void defineCreditsBehaviours() {
  media::Behaviours::define("CreditosFinales", [](const media::BehaviourContext& c) {
    return std::make_shared<CreditosFinales>(c.timeline, false);
  });
  media::Behaviours::define("CreditosFinalesEN", [](const media::BehaviourContext& c) {
    return std::make_shared<CreditosFinales>(c.timeline, true);
  });
}

}  // namespace vintrel::content
