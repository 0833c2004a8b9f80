#pragma once
// Base of the content clips (animation clips, the menu movie's root, the cutscene).
//
// Add to the stage (every time): find the player interface (below), then _finit on the first add
// only, then _init, then the activation callback when one is set.
// Removal from the stage (every time): _uninit, then the deactivation callback when one is set,
// then unload() when autoUnload is true - so with autoUnload (the default) the first removal is
// the clip's last hook.
//
// Finding the player interface: when the clip holds no reference yet, it walks its ancestors from
// its parent upward and takes the interface of the first display socket that gives one; a socket
// that gives none is passed over. A reference found once is kept (weakly: it never keeps the
// player alive).
#include <functional>
#include <memory>

#include "external/ivp_display_socket.h"
#include "platform/movie_clip.h"

namespace vintrel::external {

class VPClip : public platform::MovieClip, public IVPDisplaySocket {
 public:
  using Callback = std::function<void()>;

  VPClip() = default;
  explicit VPClip(platform::TimelinePtr timeline) : platform::MovieClip(std::move(timeline)) {}
  ~VPClip() override = default;

  // Unload the clip when it is taken off the stage.
  bool autoUnload = true;

  // The interface found on the stage; null before the first add and after unload.
  std::shared_ptr<IVintrelPlayer> vintrelPlayer() const final;
  const Callback& onActivate() const { return onActivate_; }
  // Setting it while the clip is on the stage also calls it at once.
  void setOnActivate(Callback fn);
  const Callback& onDeactivate() const { return onDeactivate_; }
  void setOnDeactivate(Callback fn);
  // Stops the hooks for good, drops both callbacks and the player reference.
  virtual void unload();
  bool unloaded() const { return unloaded_; }

 protected:
  virtual void _finit() {}
  virtual void _init() {}
  virtual void _uninit() {}
  // Removes the first child until none is left.
  void _clearChildren();

  void onAddedToStage() override;
  void onRemovedFromStage() override;

 private:
  void findPlayer();

  std::weak_ptr<IVintrelPlayer> player_;
  bool hasPlayer_ = false;
  Callback onActivate_, onDeactivate_;
  bool finitDone_ = false;
  bool unloaded_ = false;
};

}  // namespace vintrel::external
