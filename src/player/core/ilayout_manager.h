#pragma once
// Screen layouts: room files shown as interface layers, such as "customUI".
#include <memory>
#include <string>

namespace vintrel::platform {
class EventDispatcher;
}

namespace vintrel::core {

class IUILayer;

class ILayoutManager {
 public:
  virtual ~ILayoutManager() = default;
  virtual platform::EventDispatcher& dispatcher() = 0;

  // A new layout's layer (shown at once, loading), put among the layouts at the index (limited
  // to 0..number of layouts); the existing one when there is a layout of that id.
  virtual std::shared_ptr<IUILayer> addLayout(const std::string& id, int index = 0) = 0;
  // An id without layout does nothing.
  virtual void removeLayout(const std::string& id) = 0;
  // Null when there is no such layout.
  virtual std::shared_ptr<IUILayer> getLayout(const std::string& id) const = 0;
  virtual bool hasLayout(const std::string& id) const = 0;
};

}  // namespace vintrel::core
