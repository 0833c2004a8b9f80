#pragma once
// The debug console: a small draggable panel that shows messages echoed by scripts and by the
// engine, runs a script typed in the data files' markup, and carries a frame-rate, frame-time and
// memory meter.
//
// GameDebugger owns the panel. While it is not enabled there is no panel, and showing, hiding,
// toggling and echoing do nothing (both switches are still stored). show() puts the panel into
// the pointer's container directly beneath the pointer (so above the game menu) and keeps it
// there; hide() closes it, which empties its output; an echo appends a line and shows it.
//
// DebuggerConsole: the header (drag it to move the panel, which keeps its place between
// showings), the close button, the meter, the input and output fields of the game file's symbol
// "DebuggerText" (or two fields of its own, with a trace line, when the game file has none), and
// the buttons "run" and "clear". "run" parses the input as markup and sends it as a bubbling
// branch "vintrelScript", emptying the field; text that is not well-formed stays and sends
// nothing. While the input field has the keyboard focus its keys stop there, so they never reach
// the game's key scripts. The layout follows every change of text or of the meter's visibility.
//
// DebuggerStats: a 110 x 90 meter that counts frames while it is on the stage and samples the
// frame rate and the process's resident memory at most once a second into a scrolling graph.
#include <memory>
#include <string>

#include "platform/bitmap_data.h"
#include "platform/display.h"
#include "platform/events.h"
#include "platform/text_field.h"
#include "player/core/base_sprite.h"
#include "player/core/igame_debugger.h"
#include "player/core/vp_dispatcher.h"
#include "player/core/vp_sprite.h"

namespace vintrel::ui {

class DebuggerStats : public core::BaseSprite {
 public:
  static constexpr int WIDTH = 110;
  static constexpr int HEIGHT = 90;
  static constexpr int GRAPH_WIDTH = 100;
  static constexpr int GRAPH_HEIGHT = 50;
  static constexpr std::uint32_t BACKGROUND = 0x000033;

  DebuggerStats();

  // One frame at the time t (milliseconds since the program started), as the frame listener
  // runs it.
  void update(double t);

  const std::shared_ptr<platform::TextField>& versionField() const { return _version; }
  const std::shared_ptr<platform::TextField>& fpsField() const { return _fps; }
  const std::shared_ptr<platform::TextField>& msField() const { return _ms; }
  const std::shared_ptr<platform::TextField>& memoryField() const { return _memory; }
  const std::shared_ptr<platform::BitmapData>& graph() const { return _graph; }
  // The sampled memory, in megabytes.
  double memory() const { return _mem; }
  void destroy() override;

 protected:
  void _finit() override;
  void _init() override;
  void _uninit() override;

 private:
  std::shared_ptr<platform::TextField> _field(std::uint32_t color, double x, double y, const std::string& text);

  int _frames = 0;
  long long _time = 0, _previous = 0, _lastSample = 0;
  double _mem = 0;
  std::shared_ptr<platform::BitmapData> _graph;
  std::shared_ptr<platform::TextField> _version, _fps, _ms, _memory;
  platform::ListenerId _frameListener = 0;
};

// A labelled button of the console, width x 15 pixels.
class DebuggerButton : public platform::Sprite {
 public:
  static constexpr double HEIGHT = 15;
  DebuggerButton(const std::string& label, double width);
  double buttonWidth() const { return _width; }

 private:
  double _width;
};

class DebuggerConsole : public core::VPSprite {
 public:
  static constexpr double PAD = 5;
  static constexpr double HEADER_HEIGHT = 18;
  static constexpr const char* TEXT_SYMBOL = "DebuggerText";

  DebuggerConsole();

  void stats(bool enable);
  void echo(const std::string& message);
  void clear();
  void close();
  void destroy() override;

  // What the buttons and the header do when pressed.
  void run();
  void clearAll();

  const std::shared_ptr<platform::TextField>& inputField() const { return _input; }
  const std::shared_ptr<platform::TextField>& outputField() const { return _output; }
  const std::shared_ptr<DebuggerStats>& meter() const { return _stats; }
  const std::shared_ptr<platform::Sprite>& header() const { return _header; }
  const std::shared_ptr<platform::Sprite>& closeButton() const { return _close; }
  const std::shared_ptr<DebuggerButton>& runButton() const { return _run; }
  const std::shared_ptr<DebuggerButton>& clearButton() const { return _clear; }
  const std::shared_ptr<platform::Shape>& panel() const { return _panel; }
  // The panel's drawn height (its rectangle's height).
  double panelHeight() const { return _panelHeight; }

 private:
  void _takeFields();
  void _layout();
  void _startDrag();
  void _endDrag();

  std::shared_ptr<platform::Shape> _panel;
  std::shared_ptr<platform::Sprite> _header, _close;
  std::shared_ptr<DebuggerStats> _stats;
  std::shared_ptr<platform::TextField> _input, _output;
  std::shared_ptr<DebuggerButton> _run, _clear;
  double _width = 0, _panelHeight = 0;
  platform::Point _dragOffset;
  platform::ListenerId _moveListener = 0, _releaseListener = 0;
  platform::SubscriptionSet _listeners;
};

class GameDebugger : public core::VPDispatcher, public core::IGameDebugger {
 public:
  GameDebugger();
  ~GameDebugger() override;

  bool enabled() const override { return _enabled; }
  void setEnabled(bool value) override;
  bool statsEnabled() const override { return _statsEnabled; }
  void setStatsEnabled(bool value) override;
  void echo(const std::string& message) override;
  void show() override;
  void hide() override;
  void toggle() override;

  // The panel, null while the console is not enabled.
  const std::shared_ptr<DebuggerConsole>& console() const { return _console; }

 private:
  std::shared_ptr<DebuggerConsole> _console;
  bool _enabled = false;
  bool _statsEnabled = true;
};

// The debug service of runs without a screen (the logic tool, fuzzing): no console; while
// enabled, each echo is a trace line "[GameDebugger] " and the message.
class TraceDebugger : public core::VPDispatcher, public core::IGameDebugger {
 public:
  bool enabled() const override { return _enabled; }
  void setEnabled(bool value) override { _enabled = value; }
  bool statsEnabled() const override { return _statsEnabled; }
  void setStatsEnabled(bool value) override { _statsEnabled = value; }
  void echo(const std::string& message) override;
  void show() override {}
  void hide() override {}
  void toggle() override {}

 private:
  bool _enabled = false;
  bool _statsEnabled = true;
};

}  // namespace vintrel::ui
