#pragma once
// The display root: the one container that holds the game screen.
//
// load() takes the design size from the game model (1024 by 768, with a warning, when the model
// gives none above 0), puts the curtain in its registry slot and in as the first child before
// any library is asked for, then loads the game's core libraries, "lib/ui.alb", "lib/menu.alb"
// and, when the game has voices, its voice libraries in one library load. When that completes
// (missing files included) the build takes eight parts out of the interface file by instance
// name, stops every clip left in it, makes the layers one after another (each in its registry
// slot before the next is made): the verb selector (at scale 3), subtitle, skip button, tree
// menu, context line, inventory and layouts each inserted at index 0, then the menu host and the
// pointer appended on top; then "displayReady". Bottom to top: (room), layouts, inventory,
// context line, tree menu, skip button, subtitle, verb selector, curtain, menu, (debug console),
// pointer. A missing part gives its layer an empty display of its kind.
//
// Every add to the stage listens for the model's "changeVolume" and the stage's full-screen and
// resize notices, applies the stored render quality and the effects volume; the first add also
// applies the stored screen mode. setFullScreenMode() applies the centred fit whatever is asked
// (stage top-left without scaling, clipped to the design size, scaled uniformly to fill the stage
// along one axis and centred along the other, offsets rounded with halves up) and stores
// "center"; leaving full screen stores "off". A stage resize fits again without storing.
//
// setRoom() clears the room on screen first (so its exit save and cleanup script see it as the
// current room), then makes the id the model's current room and puts a room display of it at the
// bottom, in the registry's room slot, and sends "vintrelRoomChange" on the stage.
#include <memory>
#include <string>

#include "platform/events.h"
#include "player/core/igame_display.h"

namespace vintrel::display {

class GameDisplay : public core::IGameDisplay {
 public:
  static constexpr int DEFAULT_WIDTH = 1024;
  static constexpr int DEFAULT_HEIGHT = 768;

  GameDisplay();
  ~GameDisplay() override;

  void load() override;
  void setRoom(const std::string& roomId, const std::string& startPositionId = "") override;
  void clearRoom() override;
  void setFullScreenMode(const std::string& mode) override;
  void setGraphicsQuality(const std::string& quality) override;
  int displayWidth() const override { return _width; }
  int displayHeight() const override { return _height; }
  void setMouseChildren(bool enabled) override { platform::Sprite::setMouseChildren(enabled); }
  // The effects volume of the game model on the subtree's sound volume.
  void setDisplayVolume();
  // One trace line per child from the top down: its index, a colon and its text form.
  void traceLayerOrder() const;

  // The list of the start-up load (after load()).
  const std::string& loadList() const { return _loadList; }

  // The fit of a design size onto a stage size: the scale and the rounded offsets.
  struct Fit {
    double scale = 1;
    double x = 0, y = 0;
  };
  static Fit fitOf(int width, int height, double stageWidth, double stageHeight);

 protected:
  void _finit() override;
  void _init() override;
  void _uninit() override;

 private:
  void _onLibrariesLoaded();
  void _buildUI();
  void _fit();

  int _width = DEFAULT_WIDTH, _height = DEFAULT_HEIGHT;
  std::string _loadList;
  std::string _loaderName;
  platform::ListenerId _loadListener = 0;
  bool _loading = false;
  platform::Subscription _volume;
  platform::ListenerId _resizeListener = 0, _fullScreenListener = 0;
};

}  // namespace vintrel::display
