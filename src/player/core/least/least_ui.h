#pragma once
// Least forms of the interface layers whose own classes have not landed (dialogue-tree menu, menu
// host, layouts), made by the display root.
// The layers are real interface layers over the parts they are given; each keeps the state its
// interface describes and nothing more.
#include <map>
#include <memory>
#include <string>

#include "player/core/ilayout_manager.h"
#include "player/core/iui_layers.h"
#include "player/core/vp_sprite.h"
#include "player/ui/ui_layer.h"

namespace vintrel::core {

// A layer that starts hidden.
class LeastLayerOf : public ui::UILayer {
 public:
  explicit LeastLayerOf(std::shared_ptr<platform::Sprite> display = nullptr) : ui::UILayer(std::move(display)) {
    hide(false);
  }
};

class LeastTreeMenu : public LeastLayerOf, public ITreeMenu {
 public:
  using LeastLayerOf::LeastLayerOf;
  void load(const std::string& treeId, const std::string& startTierId = "") override;
  void populate(const std::string& tierKey) override;
};

// allowMenuAccess is fixed when the layer is made: without a menu file there is no engine menu
// root, so it is false. The first time its content is put in, the layer removes the start image
// (as the menu root's initialisation does).
class LeastGameMenu : public LeastLayerOf, public IGameMenu {
 public:
  explicit LeastGameMenu(std::shared_ptr<platform::Sprite> display = nullptr) : LeastLayerOf(std::move(display)) {
    _showSeconds = _hideSeconds = 0;
  }
  bool allowMenuAccess() const override { return false; }
  bool initialised() const { return initialised_; }

 protected:
  void _onDisplayAttached() override;

 private:
  bool initialised_ = false;
};

// The menu layer until the menu host lands: the engine's menu is taken to be there when the
// game folder holds the menu file "lib/menu.alb" (the engine's menu ships in it): the player
// interface's game operations, the rooms' exit saves among them, then work. Fixed when the layer
// is made.
class LeastMenuLayer : public LeastGameMenu {
 public:
  explicit LeastMenuLayer(bool access) : _access(access) {}
  bool allowMenuAccess() const override { return _access; }

 private:
  bool _access;
};

// Layouts need room displays; until they exist a layout is an empty, shown layer.
class LeastLayoutManager : public VPSprite, public ILayoutManager {
 public:
  platform::EventDispatcher& dispatcher() override { return *this; }
  std::shared_ptr<IUILayer> addLayout(const std::string& id, int index = 0) override;
  void removeLayout(const std::string& id) override;
  std::shared_ptr<IUILayer> getLayout(const std::string& id) const override;
  bool hasLayout(const std::string& id) const override { return layouts_.count(id) != 0; }

 private:
  std::map<std::string, std::shared_ptr<ui::UILayer>> layouts_;
};

}  // namespace vintrel::core
