/*
 * Builds a debug panel from drawn shapes and text fields and manages its life and its place on
 * screen. GameDebugger creates or destroys the console as it is switched; showing and hiding only
 * attach and detach it, so one console object serves many showings. Inside the console, changes of
 * text or meter visibility end in _layout(), which restacks the parts and redraws the background.
 * The meter runs on frame events and keeps its counters between samples.
 */
#include "player/ui/game_debugger.h"

#include <algorithm>
#include <cmath>

#include "events/vintrel_event.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/input_events.h"
#include "platform/markup.h"
#include "platform/process_memory.h"
#include "platform/runtime.h"
#include "platform/stage.h"
#include "platform/trace.h"
#include "player/core/igame_display.h"
#include "player/core/iui_layers.h"
#include "player/core/shell_interfaces.h"
#include "utils/convert.h"

#ifndef VINTREL_VERSION
// Used when the build defines no version; the meter then shows 0.
#define VINTREL_VERSION "0"
#endif

namespace vintrel::ui {

using platform::MouseEvent;
using platform::TextField;

namespace {

// Each colour is shared by a text of the meter and its points in the graph, so the text serves as
// the legend.
constexpr std::uint32_t YELLOW = 0xFFFF00;
constexpr std::uint32_t GREEN = 0x00FF00;
constexpr std::uint32_t CYAN = 0x00FFFF;

// The format is set while the field is still empty, as a default format applies to text set
// afterwards. Mouse input is off so that presses go to the part behind the label; a field for
// typing must switch it on again.
std::shared_ptr<TextField> labelField(const std::string& font, double size, std::uint32_t color) {
  auto field = TextField::create();
  platform::TextFormat format;
  format.font = font;
  format.size = size;
  format.color = color;
  field->setDefaultTextFormat(format);
  field->setSelectable(false);
  field->setMouseEnabled(false);
  return field;
}

// Without a runtime the time stays 0 and update() takes no sample, because -1000 is not above 0.
double nowMs() {
  platform::Runtime* runtime = platform::Runtime::current();
  return runtime ? runtime->clock().nowMs() : 0;
}

}  // namespace

// ------------------------------------------------------------------ meter

DebuggerStats::DebuggerStats() { setMouseChildren(false); }

std::shared_ptr<TextField> DebuggerStats::_field(std::uint32_t color, double x, double y, const std::string& text) {
  auto field = labelField("_sans", 9, color);
  field->setWidth(65);
  field->setPosition(x, y);
  field->setText(text);
  addChild(field);
  return field;
}

void DebuggerStats::_finit() {
  auto& g = graphics();
  g.beginFill(BACKGROUND);
  g.drawRect(0, 0, WIDTH, HEIGHT);
  g.endFill();
  _version = _field(0xFFFFFF, 60, 0, std::string("Vintrel\n") + VINTREL_VERSION);
  _version->setMultiline(true);
  _version->setText(std::string("Vintrel\n") + VINTREL_VERSION);
  _fps = _field(YELLOW, 0, 0, "FPS: ");
  _ms = _field(GREEN, 0, 10, "MS: ");
  _memory = _field(CYAN, 0, 20, "MEM: ");
  _graph = std::make_shared<platform::BitmapData>(GRAPH_WIDTH, GRAPH_HEIGHT, 0xFF000000u | BACKGROUND);
  auto bitmap = platform::Bitmap::create(_graph);
  // The graph fills the lower part of the meter: 40 + 50 = 90, its full height.
  bitmap->setPosition(0, 40);
  addChild(bitmap);
}

void DebuggerStats::_init() {
  _frameListener = on(platform::StageEvent::ENTER_FRAME, [this](platform::Event&) { update(nowMs()); });
}

// The id is set to 0 because destroy() calls this too, possibly after the listener is already
// gone.
void DebuggerStats::_uninit() {
  removeEventListener(_frameListener);
  _frameListener = 0;
}

void DebuggerStats::update(double now) {
  const long long t = static_cast<long long>(now);
  ++_frames;
  // More than 1000 ms must have passed since the last sample. The graph is null until _finit() has
  // run; frames are counted even so.
  if (t - 1000 > _lastSample && _graph) {
    _lastSample = t;
    // The factor is close to 1 / 1048576, and the result is rounded to three decimals: 104857600
    // bytes give 100.034.
    _mem = std::round(static_cast<double>(platform::residentMemoryBytes()) * 0.000000954 * 1000) / 1000;
    platform::Stage* s = platform::DisplayObject::stage();
    const double rate = s ? s->frameRate() : 40;
    // A full rate reaches the top of the graph. At a stage rate of 40, 32 counted frames give 50 /
    // 40 * 32 = 40, which is drawn in row 10.
    const int fpsHeight = static_cast<int>(std::min(50.0, 50 / rate * _frames));
    // The fourth root keeps large values inside the graph. 100 megabytes give about 26.6 - 2 =
    // 24.6 and land in row 25; sixteen times the memory only doubles the root.
    const double memHeight = std::min(50.0, std::pow(_mem * 5000, 0.25)) - 2;
    // One pixel to the right; the new column 0 starts empty.
    std::uint32_t* px = _graph->pixels();
    for (int y = 0; y < GRAPH_HEIGHT; ++y) {
      std::uint32_t* row = px + y * GRAPH_WIDTH;
      // Source and destination overlap with the destination further right, so the copy must run
      // from the end; a forward copy would smear the first pixel over the row. The last column
      // drops out.
      std::move_backward(row, row + GRAPH_WIDTH - 1, row + GRAPH_WIDTH);
      row[0] = 0xFF000000u | BACKGROUND;
    }
    // The shift wrote straight into the pixel memory instead of going through setPixel32().
    _graph->touch();
    auto point = [this](double y, std::uint32_t color) {
      const int row = static_cast<int>(y);
      // Values beyond the graph are left out, not clamped: a height of 0 means row 50, which does
      // not exist.
      if (row >= 0 && row < GRAPH_HEIGHT) _graph->setPixel32(0, row, 0xFF000000u | color);
    };
    point(50 - fpsHeight, YELLOW);
    // Two milliseconds per pixel: a frame of 25 ms gives 12 and row 38. From 102 ms on the point
    // falls above the graph and is not drawn.
    point(50 - ((t - _previous) >> 1), GREEN);
    point(50 - memHeight, CYAN);
    _fps->setText("FPS: " + std::to_string(_frames) + " / " + utils::numberToText(rate));
    _memory->setText("MEM: " + utils::numberToText(_mem));
    _frames = 0;
  }
  if (_ms) _ms->setText("MS: " + std::to_string(t - _previous));
  // Stored last, as both the graph point and the text above need the time of the frame before.
  _previous = t;
}

void DebuggerStats::destroy() {
  _uninit();
  BaseSprite::destroy();
}

// ------------------------------------------------------------------ parts

DebuggerButton::DebuggerButton(const std::string& label, double width) : _width(width) {
  auto& g = graphics();
  g.beginFill(0x999999, 0.75);
  g.drawRoundRect(0, 0, width, HEIGHT, 3);
  g.endFill();
  auto field = labelField("_sans", 11, 0xFFFFFF);
  field->setWidth(width);
  platform::TextFormat centred;
  centred.align = platform::TextAlign::Center;
  field->setDefaultTextFormat(centred);
  field->setText(label);
  field->setHeight(field->textHeight() + 4);
  // Centres the field and lifts it one pixel. A text height of 13 makes the field 17 high, so its
  // y is 7.5 - 8.5 - 1 = -2.
  field->setY(std::round(HEIGHT / 2 - field->height() / 2) - 1);
  addChild(field);
  // Makes the button itself the target of presses, not its label.
  setMouseChildren(false);
}

namespace {

// The header: an 18-pixel bar with its top corners rounded (radius 6).
std::shared_ptr<platform::Sprite> makeHeaderBar(double width) {
  auto bar = platform::Sprite::create();
  auto& g = bar->graphics();
  const double h = DebuggerConsole::HEADER_HEIGHT, r = 6;
  g.lineStyle(1, 0x1E3171);
  // The stops at 140 and 141 of 255 form a hard edge about 10 pixels down the bar: a fade above
  // it, one flat colour below. The quarter turn makes the gradient run from top to bottom.
  g.beginGradientFill({{0x476BA7, 1, 0}, {0x274A85, 1, 140}, {0x192E53, 1, 141}, {0x192E53, 1, 255}},
                      platform::Graphics::gradientBox(width, h, M_PI / 2));
  g.moveTo(0, h);
  g.lineTo(0, r);
  g.curveTo(0, 0, r, 0);
  g.lineTo(width - r, 0);
  g.curveTo(width, 0, width, r);
  g.lineTo(width, h);
  g.lineTo(0, h);
  g.endFill();
  return bar;
}

// A half-transparent white disc of radius 6 with a cross.
std::shared_ptr<platform::Sprite> makeCloseButton() {
  auto button = platform::Sprite::create();
  auto& g = button->graphics();
  g.beginFill(0xFFFFFF, 0.5);
  g.drawCircle(0, 0, 6);
  g.endFill();
  g.lineStyle(1, 0xFFFFFF);
  g.moveTo(-3, -3);
  g.lineTo(3, 3);
  g.moveTo(-3, 3);
  g.lineTo(3, -3);
  return button;
}

}  // namespace

// ------------------------------------------------------------------ console

DebuggerConsole::DebuggerConsole() {
  setPosition(15, 15);
  _takeFields();
  // Must be read before the output field moves to PAD below, since its original x serves as the
  // margin on both sides. The console's own fields give 2 * 5 + 300 = 310.
  _width = 2 * _output->x() + _output->width();
  _header = makeHeaderBar(_width - 10);
  _header->setX(PAD);
  _close = makeCloseButton();
  // The disc is drawn around its own origin, so this places its centre. At a width of 310 the
  // centre is at 294 and the right edge at 300, 5 pixels inside the header's end.
  _close->setPosition(PAD + (_width - 10) - (6 + PAD), HEADER_HEIGHT / 2);
  _stats = std::make_shared<DebuggerStats>();
  _stats->setX(PAD);
  _input->setX(PAD);
  _output->setX(PAD);
  // Leaves a gap of 6 pixels: with an output width of 300 each button is 147 wide, one from 5 to
  // 152, the other from 158 to 305.
  const double buttonWidth = _output->width() / 2 - 3;
  _run = std::make_shared<DebuggerButton>("run", buttonWidth);
  _clear = std::make_shared<DebuggerButton>("clear", buttonWidth);
  _run->setX(_input->x());
  _clear->setX(_output->x() + _output->width() - buttonWidth);
  _panel = platform::Shape::create();
  // Needed before _layout(), which measures the panel's height from this y.
  _panel->setY(HEADER_HEIGHT);
  for (const platform::DisplayObjectPtr& part :
       std::initializer_list<platform::DisplayObjectPtr>{_header, _close, _stats, _input, _output, _run, _clear})
    addChild(part);
  _layout();
  // At index 0 the background lies beneath all the parts added above.
  addChildAt(_panel, 0);

  _listeners += _run->subscribe(MouseEvent::MOUSE_DOWN, [this](platform::Event&) { run(); });
  _listeners += _clear->subscribe(MouseEvent::MOUSE_DOWN, [this](platform::Event&) { clearAll(); });
  _listeners += _header->subscribe(MouseEvent::MOUSE_DOWN, [this](platform::Event&) { _startDrag(); });
  // The close button is a sibling above the header, not its child, so pressing it does not start a
  // drag.
  _listeners += _close->subscribe(MouseEvent::CLICK, [this](platform::Event&) { close(); });
  // Typing stays in the field: its keys never reach the game's key scripts.
  for (const char* type : {platform::KeyboardEvent::KEY_DOWN, platform::KeyboardEvent::KEY_UP})
    _listeners += _input->subscribe(type, [](platform::Event& e) { e.stopPropagation(); });
}

void DebuggerConsole::_takeFields() {
  platform::DisplayObjectPtr symbol;
  if (auto* movie = core::findAncestor<core::IGameMovie>(root())) symbol = movie->newGameSymbol(TEXT_SYMBOL);
  if (auto* holder = dynamic_cast<platform::DisplayObjectContainer*>(symbol.get())) {
    _input = std::dynamic_pointer_cast<TextField>(holder->getChildByName("inputText"));
    _output = std::dynamic_pointer_cast<TextField>(holder->getChildByName("outputText"));
  }
  // Both fields are needed; if one is missing, the console makes both itself. Taken out of the
  // symbol, they live on through their shared pointers when the symbol is released.
  if (_input && _output) {
    // The output field keeps its place in the symbol until the x is read.
    _input->parent()->removeChild(_input.get());
    _output->parent()->removeChild(_output.get());
    _output->setMultiline(true);
    _output->setWordWrap(true);
    _output->setAutoSize(platform::TextFieldAutoSize::Left);
    _input->setType(platform::TextFieldType::Input);
    return;
  }
  platform::Trace::info(std::string("[DebuggerConsole] the game file has no ") + TEXT_SYMBOL +
                        " with the fields inputText and outputText; the console makes its own.");
  _input = labelField("_sans", 11, 0x000000);
  _input->setType(platform::TextFieldType::Input);
  // labelField() switches selection and mouse input off, and typing needs both.
  _input->setSelectable(true);
  _input->setMouseEnabled(true);
  _input->setBorder(true);
  _input->setBorderColor(0x999999);
  _input->setSize(300, 60);
  _input->setMultiline(true);
  _input->setWordWrap(true);
  _input->setX(PAD);
  _output = labelField("_sans", 11, 0x000000);
  _output->setWidth(300);
  _output->setMultiline(true);
  _output->setWordWrap(true);
  _output->setAutoSize(platform::TextFieldAutoSize::Left);
  _output->setX(PAD);
}

// Stacks the parts from the top. With the console's own fields, the meter shown and no output, the
// meter is at 23, the input at 118 and the buttons at 118 + 60 + 5 = 183, so the panel is 183 + 15
// + 3 - 18 = 183 high. An empty output takes no space; otherwise the buttons follow its height,
// which grows with the text.
void DebuggerConsole::_layout() {
  const double meterY = HEADER_HEIGHT + PAD;
  _stats->setY(meterY);
  _input->setY(_stats->visible() ? meterY + DebuggerStats::HEIGHT + PAD : meterY);
  _output->setY(_input->y() + _input->height() + 20);
  const TextField& last = _output->text().empty() ? *_input : *_output;
  const double buttonsY = last.y() + last.height() + 5;
  _run->setY(buttonsY);
  _clear->setY(buttonsY);
  _panelHeight = buttonsY + DebuggerButton::HEIGHT + 3 - _panel->y();
  auto& g = _panel->graphics();
  g.clear();
  g.lineStyle(1, 0xCCCCCC, 1);
  g.beginFill(0xFFFFFF, 0.9);
  g.drawRect(0, 0, 2 * _output->x() + _output->width(), _panelHeight);
  g.endFill();
}

void DebuggerConsole::stats(bool enable) {
  _stats->setVisible(enable);
  _layout();
}

void DebuggerConsole::echo(const std::string& message) {
  const std::string old = _output->text();
  _output->setText(old.empty() ? message : old + "\n" + message);
  _layout();
}

void DebuggerConsole::clear() {
  _output->setText("");
  _layout();
}

void DebuggerConsole::close() {
  clear();
  if (auto* parent = this->parent()) parent->removeChild(this);
}

// Blank input still sends an event, with an empty script element.
void DebuggerConsole::run() {
  const std::string typed = _input->text();
  platform::XmlRef script;
  if (typed.find_first_not_of(" \t\r\n") == std::string::npos) {
    script = platform::parseMarkupRoot("<script/>");
  } else {
    script = platform::parseMarkupRoot(typed);
    if (!script) return;  // not well-formed: it stays for mending
  }
  _input->setText("");
  _layout();
  // A handler may disable the debugger and release the last other reference to this console; this
  // one keeps it alive until the dispatch has returned.
  std::shared_ptr<platform::EventDispatcher> keep = shared_from_this();
  events::VintrelEvent e(events::VintrelEvent::SCRIPT, script, true);
  dispatchEvent(e);
}

void DebuggerConsole::clearAll() {
  _input->setText("");
  _output->setText("");
  _layout();
}

// Remembers where inside the panel it was grabbed. Grabbed at (40, 8), with the pointer at (200,
// 100) in the parent, the panel goes to (160, 92). Listening on the stage keeps the drag going
// when the pointer outruns the header.
void DebuggerConsole::_startDrag() {
  platform::Stage* s = platform::DisplayObject::stage();
  if (!s) return;
  // Ends a drag whose release was not seen, so its listeners are not left behind when the ids are
  // overwritten.
  _endDrag();
  _dragOffset = {mouseX(), mouseY()};
  _moveListener = listenOn(*s, MouseEvent::MOUSE_MOVE, [this](platform::Event&) {
    if (auto* p = parent()) setPosition(p->mouseX() - _dragOffset.x, p->mouseY() - _dragOffset.y);
  });
  _releaseListener = listenOn(*s, MouseEvent::MOUSE_UP, [this](platform::Event&) { _endDrag(); });
}

void DebuggerConsole::_endDrag() {
  if (platform::Stage* s = stage()) {
    if (_moveListener) s->removeEventListener(_moveListener);
    if (_releaseListener) s->removeEventListener(_releaseListener);
  }
  _moveListener = _releaseListener = 0;
}

// The order matters: the drag ends while the stage can still be reached, and close() comes before
// the resets because its _layout() call uses the meter and the buttons.
void DebuggerConsole::destroy() {
  _endDrag();
  VPSprite::destroy();
  close();
  _listeners.clear();
  removeChildren();
  if (_stats) _stats->destroy();
  _stats.reset();
  _run.reset();
  _clear.reset();
  _header.reset();
  _close.reset();
}

// ------------------------------------------------------------------ service

GameDebugger::GameDebugger() = default;
// Letting go of the pointer alone would not take an attached panel off the screen.
GameDebugger::~GameDebugger() {
  if (_console) _console->destroy();
}

// Repeating the current value changes nothing. A new console takes over the stored meter switch,
// which may have been set while there was none.
void GameDebugger::setEnabled(bool value) {
  _enabled = value;
  if (value && !_console) {
    _console = std::make_shared<DebuggerConsole>();
    _console->stats(_statsEnabled);
  } else if (!value && _console) {
    // Moved out first, so that calls arriving here during the destruction already find no console.
    std::shared_ptr<DebuggerConsole> gone = std::move(_console);
    _console.reset();
    gone->destroy();
  }
}

void GameDebugger::setStatsEnabled(bool value) {
  _statsEnabled = value;
  if (_console) _console->stats(value);
}

void GameDebugger::echo(const std::string& message) {
  if (!_console) return;
  _console->echo(message);
  show();
}

void GameDebugger::show() {
  if (!_console) return;
  auto* pointer = dynamic_cast<platform::DisplayObject*>(uiCursor());
  platform::DisplayObjectContainer* container = pointer ? pointer->parent() : nullptr;
  if (!container) {
    // Without a pointer on screen, on top of the display root.
    auto* root = dynamic_cast<platform::DisplayObjectContainer*>(gameDisplay());
    if (!root) return;
    // Already a child of the root: only raised to the top.
    if (_console->parent() == root) root->setChildIndex(_console.get(), root->numChildren() - 1);
    else root->addChild(_console);
    return;
  }
  if (_console->parent() == container) {
    // Already shown: back to just beneath the pointer.
    const int at = container->getChildIndex(_console.get()), pointerAt = container->getChildIndex(pointer);
    // Taking the console out from below the pointer lowers the pointer's index by one. With the
    // console at 2 and the pointer at 5 the target is 4; with the console at 7 it is 5, which
    // pushes the pointer up to 6.
    container->setChildIndex(_console.get(), at < pointerAt ? pointerAt - 1 : pointerAt);
    return;
  }
  // Inserting at the pointer's index moves the pointer up one, so it stays in front.
  container->addChildAt(_console, container->getChildIndex(pointer));
}

void GameDebugger::hide() {
  if (_console) _console->close();
}

void GameDebugger::toggle() {
  if (!_console) return;
  // Having a parent counts as being shown.
  if (_console->parent()) hide();
  else show();
}

// ------------------------------------------------------------------ without a screen

void TraceDebugger::echo(const std::string& message) {
  if (_enabled) platform::Trace::debug("[GameDebugger] " + message);
}

}  // namespace vintrel::ui
