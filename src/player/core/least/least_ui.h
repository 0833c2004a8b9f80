#pragma once
// Least forms of the interface layers whose own classes have not landed (dialogue-tree menu,
// layouts), made by the display root.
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
