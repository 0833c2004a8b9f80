#pragma once
// The desktop window: an SDL2 window whose drawable area is the stage, presenting the rendered
// frame and feeding pointer, touch and key input, focus changes and full-screen state back to it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/geometry.h"

namespace vintrel::platform {

class Stage;

class Window {
 public:
  // Null (with a trace line) when no window can be opened.
  static std::unique_ptr<Window> open(const std::string& title, int width, int height, bool fullScreen);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The drawable size in pixels.
  int drawableWidth() const;
  int drawableHeight() const;
  // Moves pending window events into the stage. False once the user asked to close the window.
  bool pump(Stage& stage);
  // Shows a premultiplied ARGB32 frame.
  void present(const std::uint32_t* pixels, int width, int height, int strideBytes);
  // Shows the frame, uploading only the rectangles that changed since the last one shown (the
  // whole frame when the size changed).
  void present(const std::uint32_t* pixels, int width, int height, int strideBytes, const std::vector<PixelRect>& changed);
  void setFullScreen(bool on);
  bool fullScreen() const;
  void setKeepAwake(bool on);
  void showCursor(bool on);

 private:
  Window() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// PC key code of an SDL key (0 when it has none).
unsigned pcKeyCodeForSdlKey(int sdlKeycode);

}  // namespace vintrel::platform
