#pragma once
// The protocol of every runnable step of a script.
//
// Command: call() runs once (it sets `called`, then runs _run()); a command either reports its
// completion (_complete(), the "commandComplete" ControllerEvent on itself) before _run() returns
// - it completes at once - or keeps a listener, timer or tween and reports it later - it waits.
// skip() takes the _skipBeforeCall() path for a command that was never called and the
// _skipAfterCall() path for one that was; handlers override either skip() or the two hooks.
// stop() and resume() pause and resume what a waiting command waits on; destroy() releases its
// listeners, timers and tweens.
//
// ProcessCommand is the base of every handler: it keeps the very element it was made from (not a
// copy; a handler that writes an attribute writes the script) and the process that owns it.
//
// A command may be destroyed from inside its own call (its process is destroyed by a new trunk
// or a room change): the process keeps the command it calls alive until the call returns, a
// completion reported later keeps it alive through its event, and a destroyed handler has no
// element and no process any more.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/markup.h"
#include "player/core/vp_dispatcher.h"

namespace vintrel::platform {
class TimerService;
class WebClient;
}  // namespace vintrel::platform

namespace vintrel::control {

class Process;
class ProcessCommand;

// Makes a handler of one class, not yet initialised.
using HandlerMaker = std::shared_ptr<ProcessCommand> (*)();
// Does all a handler of one class does for its element when it runs and completes within its
// call, without making the handler (nothing can listen to a handler that was never made). Such a
// step reads the game state only: it neither touches the process nor runs other scripts.
using ImmediateStep = void (*)(pugi::xml_node element);

class Command : public core::VPDispatcher {
 public:
  Command() = default;
  ~Command() override = default;

  // Sets `called` and runs _run(). Only the owning process calls it, once; later calls do nothing.
  void call();
  bool called() const { return _called; }

  virtual void skip();
  virtual void stop() {}
  virtual void resume() {}
  virtual void destroy() {}

  // "[Command]"; every handler gives its class name in square brackets and begins its trace
  // lines with it.
  virtual std::string toString() const { return "[Command]"; }

 protected:
  virtual void _run() {}
  virtual void _skipBeforeCall() {}
  virtual void _skipAfterCall() {}
  // Sends "commandComplete" on this command; the process that listens to it (if any) then lets it
  // go and runs its next command.
  void _complete();

 private:
  friend class Process;
  bool _called = false;
  // The process listening for this command's completion; set only while the command is active.
  Process* _listener = nullptr;
  // How many blocks deep the command was stacked within the synchronous run `_stackedInRun` of its
  // process (see Process::addScript); in a later run it counts as not stacked.
  int _depth = 0;
  std::uint64_t _stackedInRun = 0;
};

class ProcessCommand : public Command {
 public:
  // Stores the process, then parse(element). Called by the command factory only.
  void init(const platform::XmlRef& element, const std::shared_ptr<Process>& process);
  // The same for a handler class without a parse of its own, taking the element over.
  void initTaking(platform::XmlRef&& element, const std::shared_ptr<Process>& process);
  // Stores the element as the source. A handler that overrides it reads its attributes here and
  // calls the base (or stores the element itself).
  virtual void parse(const platform::XmlRef& element);

  // The owning process; null once the process or this command is destroyed.
  std::shared_ptr<Process> parentProcess() const;
  const platform::XmlRef& sourceXML() const { return _sourceXML; }
  pugi::xml_node sourceNode() const { return _sourceXML.node; }

  // Drops the process and the element.
  void destroy() override;

  // True for a closing element of a skip block (SkipControl with `_end`): a skip walk stops there.
  virtual bool breakPoint() const { return false; }

 protected:
  // The frame loop's timers and the platform's web client of the running program; null when
  // there is none (a program without a platform runtime).
  static platform::TimerService* timerService();
  static platform::WebClient* webClient();

  platform::XmlRef _sourceXML;
  // The process destroys every command it drops (which clears this) before it goes itself.
  Process* _parentProcess = nullptr;
};

}  // namespace vintrel::control
