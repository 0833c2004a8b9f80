#pragma once
// The table from element names to handler classes. Every name of CommandName except the
// wrappers `script` and `sequence` has a handler; the handlers that are not built yet are stood
// in for by UnbuiltControl, which completes at once with a warning naming the element.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/markup.h"
#include "player/control/command.h"

namespace vintrel::control {

class CommandFactory {
 public:
  using Maker = std::function<std::shared_ptr<ProcessCommand>()>;

  CommandFactory() = delete;

  // A new handler for the element, initialised with the process (its parse runs here), or null:
  // for a node that is not an element or a name without a handler (no message), or when making
  // the handler fails (the debug line "[CommandFactory] Error while trying to create command "
  // followed by the name in double quotes, and null).
  static std::shared_ptr<ProcessCommand> create(const platform::XmlRef& element, const std::shared_ptr<Process>& process);

  // The maker of the element's handler when making it can wait until the command runs: its class
  // reads its element only when it runs or is skipped (it has no parse of its own), so making it
  // earlier or later gives the same command. Null for every other element (make it with create).
  // `immediate`, when given, receives the class's step that does the whole command without a
  // handler (null for the classes that have none).
  static HandlerMaker deferredMaker(const platform::XmlRef& element, ImmediateStep* immediate = nullptr);
  // A handler made with a maker from deferredMaker and initialised like create's (taking the
  // element over), or null (with create's debug line) when making it fails.
  static std::shared_ptr<ProcessCommand> create(HandlerMaker maker, platform::XmlRef&& element,
                                                const std::shared_ptr<Process>& process);

  // The handler class of an element name ("CacheControl"), "" for a name without one.
  static std::string handlerName(std::string_view element);
  // Whether the element's handler is built (false for UnbuiltControl and names without handler).
  static bool isBuilt(std::string_view element);
  // The element names whose handlers are not built yet, in vocabulary order.
  static std::vector<std::string> unbuiltElements();

  // Installs or replaces the handler of an element name (an empty maker removes it). For the
  // handlers that arrive later and for tests.
  static void setHandler(std::string_view element, std::string handlerClass, Maker maker, bool built = true);
  // Back to the built-in table.
  static void restoreDefaults();
};

}  // namespace vintrel::control
