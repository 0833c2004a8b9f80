#pragma once
// The debug console service. echo, show, hide and toggle do nothing while the console is not
// enabled.
#include <string>

namespace vintrel::core {

class IGameDebugger {
 public:
  virtual ~IGameDebugger() = default;

  // True creates the console, false destroys it (default false).
  virtual bool enabled() const = 0;
  virtual void setEnabled(bool value) = 0;
  // The frame-rate, frame-time and memory meter (default true).
  virtual bool statsEnabled() const = 0;
  virtual void setStatsEnabled(bool value) = 0;
  // Appends a line to the console's output and shows the console.
  virtual void echo(const std::string& message) = 0;
  // Puts the console into the display just below the pointer layer.
  virtual void show() = 0;
  // Empties the console's output and takes it out of the display.
  virtual void hide() = 0;
  virtual void toggle() = 0;
};

}  // namespace vintrel::core
