#pragma once
// Least forms of the interface layers whose own classes have not landed (pointer, inventory,
// dialogue-tree menu, menu host, verb selector, context line, layouts), made by the display root.
// The layers are real interface layers over the parts they are given; each keeps the state its
// interface describes and nothing more.
#include <map>
#include <memory>
#include <string>

#include "player/core/iaction_selectable.h"
#include "player/core/icontext.h"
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

class LeastCursor : public LeastLayerOf, public ICursor {
 public:
  using LeastLayerOf::LeastLayerOf;
  bool hover() const override { return hover_; }
  void setHover(bool v) override;
  bool wait() const override { return wait_; }
  void setWait(bool v) override;
  bool systemWait() const override { return systemWait_ || wait_; }
  void setSystemWait(bool v) override { systemWait_ = v; }
  bool hasCustomTooltip() const override { return !tooltip_.empty(); }
  bool hasItemTooltip() const override { return false; }
  std::string itemId() const override { return ""; }
  std::string itemTitle() const override { return ""; }
  bool visible() const override { return pointerVisible_; }
  void setVisible(bool v) override { pointerVisible_ = v; }
  void setTooltip(const std::string& frameLabel = "") override;
  void loadItem(const std::string& itemId) override;
  void loadDisplay(const std::string&) override {}
  void setItemFrame(const std::string&) override {}
  void clearItem() override {}
  // The frame label the pointer art would show.
  std::string artFrame() const;

 private:
  bool hover_ = false, wait_ = false, systemWait_ = false, pointerVisible_ = true;
  std::string tooltip_;
};

class LeastInventory : public LeastLayerOf, public IInventory {
 public:
  using LeastLayerOf::LeastLayerOf;
  bool dynamicDisplay() const override { return dynamic_; }
  void setDynamicDisplay(bool v) override;
  void setMouseOver(const platform::XmlRef& script) override { over_ = script; }
  void setMouseOut(const platform::XmlRef& script) override { out_ = script; }
  void scrollTo(const std::string&) override {}

 private:
  bool dynamic_ = false;
  platform::XmlRef over_, out_;
};

class LeastTreeMenu : public LeastLayerOf, public ITreeMenu {
 public:
  using LeastLayerOf::LeastLayerOf;
  void load(const std::string& treeId, const std::string& startTierId = "") override;
  void populate(const std::string& tierKey) override;
};

class LeastActionSelector : public LeastLayerOf, public IActionSelector {
 public:
  using LeastLayerOf::LeastLayerOf;
  int staticActionIndex() const override { return -1; }
  utils::ObjectPtr actionTargetProps() const override;
  void activate(IActionSelectable* target) override { target_ = target; }
  void deactivate() override;

 private:
  IActionSelectable* target_ = nullptr;
};

class LeastContext : public VPSprite, public IContext {
 public:
  platform::EventDispatcher& dispatcher() override { return *this; }
  std::string format() const override { return format_; }
  void setFormat(const std::string& f) override { format_ = f; }
  std::uint32_t normalColor() const override { return normal_; }
  void setNormalColor(std::uint32_t c) override { normal_ = c; }
  std::uint32_t highlightColor() const override { return highlight_; }
  void setHighlightColor(std::uint32_t c) override { highlight_ = c; }
  std::string staticVerb() const override { return staticVerb_; }
  void setStaticVerb(const std::string& v) override { staticVerb_ = v; }
  std::string verb() const override { return verb_; }
  std::string noun() const override { return noun_; }
  void setSummary(const std::string& noun, const std::string& verb = "", const std::string& itemDialect = "") override;
  void refresh() override {}
  void execute() override {}
  void clear() override;

 private:
  std::string format_;
  std::uint32_t normal_ = 0xFFFFFF, highlight_ = 0xFF0000;
  std::string staticVerb_, verb_, noun_;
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
