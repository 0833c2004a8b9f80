#pragma once
// The root of the display tree: as large as the window's drawable area (headless: a set size),
// with alignment and scale modes, render quality, full screen, focus, the pointer, and dirty
// tracking so unchanged frames are not redrawn.
#include <functional>
#include <memory>
#include <string>

#include "platform/display.h"
#include "platform/input_events.h"

namespace vintrel::platform {

enum class StageQuality { Low = 0, Medium = 1, Best = 2 };
bool parseStageQuality(std::string_view name, StageQuality& out);  // "low", "medium", "high"/"best"
const char* stageQualityName(StageQuality q);

// What the window (or the headless host) does for the stage.
struct StageHost {
  std::function<void(bool)> setFullScreen;  // request; the host reports back with notifyFullScreen
  std::function<void(bool)> setKeepAwake;
  std::function<void(int)> quit;            // exit status
  std::function<void(bool)> showCursor;
};

class Stage : public DisplayObjectContainer {
 public:
  Stage(int width, int height);
  ~Stage() override;

  int stageWidth() const { return width_; }
  int stageHeight() const { return height_; }
  // The host calls this when the drawable area changes; sends "resize".
  void resize(int width, int height);

  double frameRate() const { return frameRate_; }
  void setFrameRate(double fps) { frameRate_ = fps > 0 ? fps : frameRate_; }
  StageQuality quality() const { return quality_; }
  void setQuality(StageQuality q);
  // "TL", "T", "" (centre) ...; and "noScale", "showAll", "exactFit", "noBorder". Kept for the
  // system's own fitting code, which reads them; the stage itself always maps 1:1 to pixels.
  const std::string& align() const { return align_; }
  void setAlign(std::string a) { align_ = std::move(a); }
  const std::string& scaleMode() const { return scaleMode_; }
  void setScaleMode(std::string m) { scaleMode_ = std::move(m); }

  bool fullScreen() const { return fullScreen_; }
  void requestFullScreen(bool on);
  // The host reports the state; sends "fullScreen" when it changed.
  void notifyFullScreen(bool on);
  void notifyActivation(bool active);  // sends "activate" / "deactivate"
  bool active() const { return active_; }
  void setKeepAwake(bool on);
  bool keepAwake() const { return keepAwake_; }
  void quit(int status);
  void setCursorVisible(bool visible);
  bool cursorVisible() const { return cursorVisible_; }
  StageHost& host() { return host_; }

  // Keyboard focus (a text field or any interactive object); null is the stage itself.
  DisplayObject* focus() const;
  void setFocus(DisplayObject* obj);

  // --- input (input.cpp). Coordinates in stage space.
  void pointerMove(double x, double y, bool touch = false);
  void pointerDown(double x, double y, bool touch = false);
  void pointerUp(double x, double y, bool touch = false);
  void pointerWheel(double x, double y, int delta);
  void pointerLeave();
  void keyDown(unsigned keyCode, unsigned charCode, const std::string& keyName, bool shift = false, bool ctrl = false,
               bool alt = false);
  void keyUp(unsigned keyCode, unsigned charCode, const std::string& keyName);
  void textInput(const std::string& utf8);
  Point pointer() const { return pointer_; }
  bool pointerDown() const { return buttonDown_; }
  // The deepest object that would be the target of a pointer event at a stage point.
  DisplayObject* hitTarget(double x, double y) const;

  // --- frames and dirty tracking
  // Something visible changed since the last render.
  bool needsRender() const { return dirty_; }
  void markDirty() { dirty_ = true; }
  void markRendered() { dirty_ = false; }
  // Sends "enterFrame" to every listener in the order added (objects on and off the stage).
  void broadcastEnterFrame();

 private:
  void updateOver(DisplayObject* target, const MouseEvent& base);
  std::shared_ptr<MouseEvent> makeMouse(const char* type, double x, double y, bool touch) const;

  int width_, height_;
  double frameRate_ = 40;
  StageQuality quality_ = StageQuality::Low;
  std::string align_ = "", scaleMode_ = "noScale";
  bool fullScreen_ = false, active_ = true, keepAwake_ = false, cursorVisible_ = true;
  StageHost host_;
  std::weak_ptr<EventDispatcher> focus_;
  Point pointer_;
  bool buttonDown_ = false;
  std::weak_ptr<EventDispatcher> pressTarget_;
  std::vector<std::weak_ptr<EventDispatcher>> overChain_;  // target first, up to the stage
  bool dirty_ = true;
};

// The enter-frame broadcast list, in order of listener addition across all objects.
namespace detail {
void registerEnterFrame(DisplayObject* obj, ListenerId id);
}

}  // namespace vintrel::platform
