/*
 * Keeps the element's name at parse time, so that the run can put it in the warning it traces
 * before completing.
 */
#include "player/control/unbuilt_control.h"

#include "platform/trace.h"

namespace vintrel::control {

void UnbuiltControl::parse(const platform::XmlRef& element) {
  ProcessCommand::parse(element);
  if (element.node) _element = element.node.name();
}

void UnbuiltControl::_run() {
  platform::Trace::warning(toString() + " the \"" + _element + "\" command is not built yet; it completes at once.");
  _complete();
}

}  // namespace vintrel::control
