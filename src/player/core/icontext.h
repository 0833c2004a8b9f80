#pragma once
// The context line that names the pending action.
#include <cstdint>
#include <string>

namespace vintrel::platform {
class EventDispatcher;
}

namespace vintrel::core {

class IContext {
 public:
  virtual ~IContext() = default;
  virtual platform::EventDispatcher& dispatcher() = 0;

  // "upper" or "lower" sets the case of the line; any other value means no change of case.
  virtual std::string format() const = 0;
  virtual void setFormat(const std::string& format) = 0;
  virtual std::uint32_t normalColor() const = 0;
  virtual void setNormalColor(std::uint32_t color) = 0;
  virtual std::uint32_t highlightColor() const = 0;
  virtual void setHighlightColor(std::uint32_t color) = 0;
  // A verb fixed by the static verb bar; setting it rebuilds the line.
  virtual std::string staticVerb() const = 0;
  virtual void setStaticVerb(const std::string& verb) = 0;
  virtual std::string verb() const = 0;
  virtual std::string noun() const = 0;
  virtual void setSummary(const std::string& noun, const std::string& verb = "", const std::string& itemDialect = "") = 0;
  virtual void refresh() = 0;
  // Shows the line in the highlight colour for a moment, then in the normal colour.
  virtual void execute() = 0;
  // Empties noun, verb and static verb and rebuilds the line.
  virtual void clear() = 0;
};

}  // namespace vintrel::core
