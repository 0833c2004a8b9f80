#pragma once
// An item that can be carried: its name, its clip with the frame labels it shows on the pointer,
// how its inventory slot draws it, and its actions (the verb actions by place, "_default" by id).
#include <memory>
#include <string>
#include <vector>

#include "player/model/action.h"
#include "player/model/data_model.h"

namespace vintrel::model {

class InventoryItem : public DataModel {
 public:
  static constexpr const char* DEFAULT_ACTION = "_default";

  explicit InventoryItem(std::string id = "");
  static std::shared_ptr<InventoryItem> create(std::string id = "");

  void parse(const platform::XmlRef& element) override;
  void destroy() override;

  // The title in the current language.
  std::string title() const { return _selectLanguage(_title.node); }
  const std::string& asset() const { return _asset; }
  const std::string& frameLabel() const { return _frameLabel; }
  const std::string& hoverFrameLabel() const { return _hoverFrameLabel; }
  bool bitmapCached() const { return _bitmapCached; }
  bool autoHitArea() const { return _autoHitArea; }
  // Read from the item's `action` children when first asked for.
  const std::shared_ptr<ActionList>& actions() const;
  // Always none: the action properties of an item hold only its type and id.
  platform::XmlRef actionProps() const { return {}; }
  // The action "_default", or none.
  std::shared_ptr<Action> defaultAction() const { return actions()->getAction(DEFAULT_ACTION); }

 private:
  platform::XmlRef _title;
  std::string _asset;
  std::string _frameLabel;
  std::string _hoverFrameLabel;
  bool _bitmapCached = true;
  bool _autoHitArea = true;
  std::vector<platform::XmlRef> _sources;
  std::shared_ptr<const std::string> _file;
  mutable std::shared_ptr<ActionList> _actions;
};

}  // namespace vintrel::model
