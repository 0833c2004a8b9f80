/*
 * Connects an SDL2 window to a Stage: events go in through pump(), finished frames come out
 * through present(). open() builds the window and renderer and hands out an object only when both
 * exist; the destructor undoes as much as was built. Pointer positions are converted from window
 * units or touch fractions to drawable pixels, the units the stage is resized in. A streaming
 * texture keeps the last frame between calls, so present() can upload just the changed parts and
 * still redraw everything.
 */
#include "platform/window.h"

#include <SDL.h>

#include <algorithm>

#include "platform/stage.h"
#include "platform/trace.h"

namespace vintrel::platform {

struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  // Created by the first present() and replaced when the frame size changes; texW and texH hold
  // the size it was requested with.
  SDL_Texture* texture = nullptr;
  int texW = 0, texH = 0;
  bool fullScreen = false;
  // Set by SDL_QUIT and not cleared again, so pump() keeps returning false from then on.
  bool quitRequested = false;
};

std::unique_ptr<Window> Window::open(const std::string& title, int width, int height, bool fullScreen) {
  // The hints come before the video subsystem starts, so they are in force from its first events.
  // The first two stop SDL from making mouse events out of touches and touches out of mouse
  // events.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches arrive once, as finger events
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // SDL2 would otherwise hold the screen saver off by default; here that is left to setKeepAwake.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    Trace::error(std::string("Could not open a window: ") + SDL_GetError());
    return nullptr;
  }
  // The constructor is private, so make_unique cannot be used. From here on a failed step can just
  // return: the destructor frees what exists and balances the SDL_InitSubSystem above.
  std::unique_ptr<Window> w(new Window());
  w->impl_ = std::make_unique<Impl>();
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  w->impl_->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (!w->impl_->window) {
    Trace::error(std::string("Could not open a window: ") + SDL_GetError());
    return nullptr;
  }
  w->impl_->fullScreen = fullScreen;
  w->impl_->renderer = SDL_CreateRenderer(w->impl_->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  // Falls back to software rendering when no accelerated renderer with vsync is available. This
  // one does not ask for vsync, so presenting may not pace the frame loop.
  if (!w->impl_->renderer) w->impl_->renderer = SDL_CreateRenderer(w->impl_->window, -1, SDL_RENDERER_SOFTWARE);
  if (!w->impl_->renderer) {
    Trace::error(std::string("Could not open a window renderer: ") + SDL_GetError());
    return nullptr;
  }
  // Typed characters reach pump() as SDL_TEXTINPUT events while text input is on.
  SDL_StartTextInput();
  return w;
}

Window::~Window() {
  if (!impl_) return;
  // Goes from dependent to owner: the texture belongs to the renderer, and the renderer draws to
  // the window.
  if (impl_->texture) SDL_DestroyTexture(impl_->texture);
  if (impl_->renderer) SDL_DestroyRenderer(impl_->renderer);
  if (impl_->window) SDL_DestroyWindow(impl_->window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

int Window::drawableWidth() const {
  int w = 0, h = 0;
  // On a high-DPI display this can be larger than the window size: an 800 unit wide window may
  // have 1600 pixels. If SDL reports an error, the result stays 0.
  SDL_GetRendererOutputSize(impl_->renderer, &w, &h);
  return w;
}

int Window::drawableHeight() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(impl_->renderer, &w, &h);
  return h;
}

unsigned pcKeyCodeForSdlKey(int k) {
  // SDL numbers letters by their lower-case character, while the codes here use upper case: SDLK_c
  // gives 'A' + 2 = 67.
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<unsigned>('A' + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<unsigned>('0' + (k - SDLK_0));
  // These ranges are consecutive in SDL, so an offset is enough: F5 gives 112 + 4 = 116 and keypad
  // 3 gives 97 + 2 = 99. SDL places keypad 0 after keypad 9, so it has its own case below.
  if (k >= SDLK_F1 && k <= SDLK_F12) return 112u + static_cast<unsigned>(k - SDLK_F1);
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return 97u + static_cast<unsigned>(k - SDLK_KP_1);
  switch (k) {
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_RETURN: case SDLK_KP_ENTER: return 13;
    // Left and right variants share one code, as do the two Enter keys, so the stage cannot tell
    // them apart by code.
    case SDLK_LSHIFT: case SDLK_RSHIFT: return 16;
    case SDLK_LCTRL: case SDLK_RCTRL: return 17;
    case SDLK_LALT: case SDLK_RALT: return 18;
    case SDLK_PAUSE: return 19;
    case SDLK_CAPSLOCK: return 20;
    case SDLK_ESCAPE: return 27;
    case SDLK_SPACE: return 32;
    case SDLK_PAGEUP: return 33;
    case SDLK_PAGEDOWN: return 34;
    case SDLK_END: return 35;
    case SDLK_HOME: return 36;
    case SDLK_LEFT: return 37;
    case SDLK_UP: return 38;
    case SDLK_RIGHT: return 39;
    case SDLK_DOWN: return 40;
    case SDLK_INSERT: return 45;
    case SDLK_DELETE: return 46;
    case SDLK_KP_0: return 96;
    case SDLK_KP_MULTIPLY: return 106;
    case SDLK_KP_PLUS: return 107;
    case SDLK_KP_MINUS: return 109;
    case SDLK_KP_PERIOD: return 110;
    case SDLK_KP_DIVIDE: return 111;
    case SDLK_SEMICOLON: return 186;
    case SDLK_EQUALS: return 187;
    case SDLK_COMMA: return 188;
    case SDLK_MINUS: return 189;
    case SDLK_PERIOD: return 190;
    case SDLK_SLASH: return 191;
    case SDLK_BACKQUOTE: return 192;
    case SDLK_LEFTBRACKET: return 219;
    case SDLK_BACKSLASH: return 220;
    case SDLK_RIGHTBRACKET: return 221;
    case SDLK_QUOTE: return 222;
    default: return 0;
  }
}

bool Window::pump(Stage& stage) {
  int winW = 1, winH = 1;
  SDL_GetWindowSize(impl_->window, &winW, &winH);
  int dw = drawableWidth(), dh = drawableHeight();
  // Mouse events come in window units and the stage works in drawable pixels. With a window of 800
  // and a drawable width of 1600, sx is 2 and x = 100 becomes 200. A zero window size gives a
  // factor of 1 and avoids the division.
  double sx = winW > 0 ? static_cast<double>(dw) / winW : 1, sy = winH > 0 ? static_cast<double>(dh) / winH : 1;
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    switch (ev.type) {
      // The loop goes on after this, so events queued behind the quit request still reach the
      // stage.
      case SDL_QUIT: impl_->quitRequested = true; break;
      case SDL_WINDOWEVENT:
        switch (ev.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          // Asks the renderer for the size because the event carries window units. One resize can
          // raise both events, so the stage may get the same size twice.
          case SDL_WINDOWEVENT_RESIZED: stage.resize(drawableWidth(), drawableHeight()); break;
          case SDL_WINDOWEVENT_FOCUS_GAINED: stage.notifyActivation(true); break;
          case SDL_WINDOWEVENT_FOCUS_LOST: stage.notifyActivation(false); break;
          case SDL_WINDOWEVENT_LEAVE: stage.pointerLeave(); break;
          case SDL_WINDOWEVENT_EXPOSED: stage.markDirty(); break;
          default: break;
        }
        break;
      case SDL_MOUSEMOTION:
        // Skips mouse events that SDL derived from a touch; the finger cases below handle that
        // touch, and it would otherwise count twice.
        if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
        stage.pointerMove(ev.motion.x * sx, ev.motion.y * sy);
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
        stage.pointerDown(ev.button.x * sx, ev.button.y * sy);
        break;
      case SDL_MOUSEBUTTONUP:
        if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
        stage.pointerUp(ev.button.x * sx, ev.button.y * sy);
        break;
      case SDL_MOUSEWHEEL: {
        if (ev.wheel.which == SDL_TOUCH_MOUSEID) break;
        // Uses the stage's last pointer position, which is already in drawable pixels, so no
        // scaling is applied.
        Point p = stage.pointer();
        stage.pointerWheel(p.x, p.y, ev.wheel.y);
        break;
      }
      // Finger positions are fractions of the window from 0 to 1, so they are multiplied by the
      // drawable size and not by sx and sy: 0.5 of 1600 is 800.
      case SDL_FINGERDOWN: stage.pointerDown(ev.tfinger.x * dw, ev.tfinger.y * dh, true); break;
      case SDL_FINGERMOTION: stage.pointerMove(ev.tfinger.x * dw, ev.tfinger.y * dh, true); break;
      case SDL_FINGERUP: stage.pointerUp(ev.tfinger.x * dw, ev.tfinger.y * dh, true); break;
      case SDL_KEYDOWN: {
        unsigned code = pcKeyCodeForSdlKey(ev.key.keysym.sym);
        // Keys without a code are not reported as key presses, but text they produce still arrives
        // through SDL_TEXTINPUT.
        if (code == 0) break;
        unsigned ch = 0;
        // For printable keys the SDL key value is the ASCII character itself. Arrows and function
        // keys have values far above 127 and keep ch at 0.
        if (ev.key.keysym.sym >= 32 && ev.key.keysym.sym < 127) ch = static_cast<unsigned>(ev.key.keysym.sym);
        if (code == 13) ch = 13;
        Uint16 mod = ev.key.keysym.mod;
        // Turns 'a' (97) into 'A' (65). Other keys keep their unshifted character here, so Shift
        // with 1 still passes '1'; the text as typed comes with SDL_TEXTINPUT.
        if ((mod & KMOD_SHIFT) && ch >= 'a' && ch <= 'z') ch -= 32;
        stage.keyDown(code, ch, keyNameForCode(code), mod & KMOD_SHIFT, mod & KMOD_CTRL, mod & KMOD_ALT);
        break;
      }
      case SDL_KEYUP: {
        unsigned code = pcKeyCodeForSdlKey(ev.key.keysym.sym);
        if (code != 0) stage.keyUp(code, 0, keyNameForCode(code));
        break;
      }
      case SDL_TEXTINPUT: stage.textInput(ev.text.text); break;
      default: break;
    }
  }
  return !impl_->quitRequested;
}

void Window::present(const std::uint32_t* pixels, int width, int height, int strideBytes) {
  // One rectangle over the full frame, so the whole texture is refreshed even when its size is
  // unchanged.
  present(pixels, width, height, strideBytes, {PixelRect{0, 0, width, height}});
}

void Window::present(const std::uint32_t* pixels, int width, int height, int strideBytes,
                     const std::vector<PixelRect>& changed) {
  bool whole = false;
  if (!impl_->texture || impl_->texW != width || impl_->texH != height) {
    if (impl_->texture) SDL_DestroyTexture(impl_->texture);
    impl_->texture = SDL_CreateTexture(impl_->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    impl_->texW = width;
    impl_->texH = height;
    // A new texture has undefined contents, so the changed rectangles alone would leave the rest
    // of it unset.
    whole = true;
  }
  // Creation failed, so nothing is shown. The null texture makes the next call try again even at
  // the same size.
  if (!impl_->texture) return;
  if (whole) {
    SDL_UpdateTexture(impl_->texture, nullptr, pixels, strideBytes);
  } else {
    for (const PixelRect& r : changed) {
      // Cuts the rectangle to the frame, so no pixels outside the buffer are read. With x = -5 and
      // w = 10 the columns 0 to 4 remain; a rectangle wholly outside is skipped.
      int x0 = std::max(0, r.x), y0 = std::max(0, r.y);
      int x1 = std::min(width, r.x + r.w), y1 = std::min(height, r.y + r.h);
      if (x1 <= x0 || y1 <= y0) continue;
      SDL_Rect rect{x0, y0, x1 - x0, y1 - y0};
      // Address of the rectangle's first pixel, at 4 bytes a pixel: with a stride of 400, y0 = 2
      // and x0 = 3 it is byte 812. The stride of the full frame is passed on, since the rows lie
      // that far apart.
      const auto* first = reinterpret_cast<const unsigned char*>(pixels) + static_cast<size_t>(y0) * strideBytes + x0 * 4;
      SDL_UpdateTexture(impl_->texture, &rect, first, strideBytes);
    }
  }
  // The texture holds the whole frame; the window gets all of it (it may have been exposed).
  SDL_RenderClear(impl_->renderer);
  // Stretches the texture over the whole output, so a frame of another size than the window still
  // fills it. This runs even when `changed` is empty.
  SDL_RenderCopy(impl_->renderer, impl_->texture, nullptr, nullptr);
  SDL_RenderPresent(impl_->renderer);
}

void Window::setFullScreen(bool on) {
  // The flag follows a successful change only, so after a failure fullScreen() still gives the
  // earlier state.
  if (SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) impl_->fullScreen = on;
  else Trace::warning(std::string("Full screen could not be changed: ") + SDL_GetError());
}

bool Window::fullScreen() const { return impl_->fullScreen; }

// Keeping awake means switching the screen saver off, so the two calls look reversed.
void Window::setKeepAwake(bool on) {
  if (on) SDL_DisableScreenSaver();
  else SDL_EnableScreenSaver();
}

void Window::showCursor(bool on) { SDL_ShowCursor(on ? SDL_ENABLE : SDL_DISABLE); }

}  // namespace vintrel::platform
