#include "player/control/command.h"

#include "platform/frame_loop.h"
#include "platform/runtime.h"
#include "player/control/process.h"
#include "player/events/controller_event.h"

namespace vintrel::control {

void Command::call() {
  if (_called) return;
  _called = true;
  // The command may be let go and destroyed by its own work; keep it until _run returns.
  std::shared_ptr<platform::EventDispatcher> keep = weak_from_this().lock();
  _run();
}

void Command::skip() {
  if (!_called) _skipBeforeCall();
  else _skipAfterCall();
}

void Command::_complete() {
  std::shared_ptr<platform::EventDispatcher> keep = weak_from_this().lock();
  // Other listeners hear the event first: once the process has moved on, this command is gone.
  static const std::string type = events::ControllerEvent::COMMAND_COMPLETE;
  if (hasEventListener(type)) {
    events::ControllerEvent e(events::ControllerEvent::COMMAND_COMPLETE);
    dispatchEvent(e);
  }
  if (Process* p = _listener) p->_onCommandComplete(*this);
}

void ProcessCommand::init(const platform::XmlRef& element, const std::shared_ptr<Process>& process) {
  _parentProcess = process;
  parse(element);
}

void ProcessCommand::parse(const platform::XmlRef& element) { _sourceXML = element; }

void ProcessCommand::destroy() {
  _sourceXML = {};
  _parentProcess.reset();
  Command::destroy();
}

platform::TimerService* ProcessCommand::timerService() {
  if (platform::Runtime* rt = platform::Runtime::current()) return &rt->loop().timers();
  return nullptr;
}

platform::WebClient* ProcessCommand::webClient() {
  if (platform::Runtime* rt = platform::Runtime::current()) return &rt->web();
  return nullptr;
}

}  // namespace vintrel::control
