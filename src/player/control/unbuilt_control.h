#pragma once
// The stand-in for a handler that is not built yet: it completes at once, when called or
// skipped, with a warning trace line naming the element.
#include <string>

#include "player/control/command.h"

namespace vintrel::control {

class UnbuiltControl final : public ProcessCommand {
 public:
  explicit UnbuiltControl(std::string handlerClass) : _handler(std::move(handlerClass)) {}

  void parse(const platform::XmlRef& element) override;
  std::string toString() const override { return "[" + _handler + "]"; }
  const std::string& handlerClass() const { return _handler; }

 protected:
  void _run() override;

 private:
  std::string _handler;
  std::string _element;
};

}  // namespace vintrel::control
