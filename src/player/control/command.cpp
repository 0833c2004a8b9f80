/*
 * Runs a script step at most once, reports its completion to listeners and then to the process,
 * and ties a handler to its element and owning process. call() and skip() share the _called flag,
 * which also picks the skip hook. init() goes through parse(), while initTaking() stores the
 * element directly.
 */
#include "player/control/command.h"

#include "platform/frame_loop.h"
#include "platform/runtime.h"
#include "player/control/process.h"
#include "player/events/controller_event.h"

namespace vintrel::control {

void Command::call() {
  if (_called) return;
  // Set before _run(), so a skip() arriving from inside the run takes the after-call path and a
  // nested call() returns at once.
  _called = true;
  _run();
}

void Command::skip() {
  if (!_called) _skipBeforeCall();
  else _skipAfterCall();
}

void Command::_complete() {
  // Other listeners hear the event first: once the process has moved on, this command may be gone
  // (nothing here touches it after the process was told).
  static const std::string type = events::ControllerEvent::COMMAND_COMPLETE;
  if (hasEventListener(type)) {
    // Holds the command through the dispatch in case a listener drops the last reference; lock()
    // gives null, not an exception, when no shared_ptr owns the command.
    std::shared_ptr<platform::EventDispatcher> keep = weak_from_this().lock();
    events::ControllerEvent e(events::ControllerEvent::COMMAND_COMPLETE);
    dispatchEvent(e);
  }
  if (Process* p = _listener) p->_onCommandComplete(*this);
}

void ProcessCommand::init(const platform::XmlRef& element, const std::shared_ptr<Process>& process) {
  _parentProcess = process.get();
  parse(element);
}

// parse() is not run here, so a class that overrides it must come through init() or its attributes
// stay unread.
void ProcessCommand::initTaking(platform::XmlRef&& element, const std::shared_ptr<Process>& process) {
  _parentProcess = process.get();
  _sourceXML = std::move(element);
}

void ProcessCommand::parse(const platform::XmlRef& element) { _sourceXML = element; }

std::shared_ptr<Process> ProcessCommand::parentProcess() const {
  if (!_parentProcess || _parentProcess->destroyed()) return nullptr;
  return std::static_pointer_cast<Process>(_parentProcess->shared_from_this());
}

void ProcessCommand::destroy() {
  _sourceXML = {};
  _parentProcess = nullptr;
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
