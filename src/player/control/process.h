#pragma once
// The scheduler of script commands.
//
// A process runs one script: addScript turns the script's root element (when its name has a
// handler) and each of its direct child elements with a handler into commands, and the process
// calls them one at a time, each as soon as the one before it has reported completion. Commands
// that complete inside their own call are run one after the other in a loop within the call that
// started the run (create, or the completion of the command that waited before them), never by
// nesting one call inside another. When the queue runs out the process reports completion on
// itself and destroys itself.
//
// Kinds. The trunk is the main line of the player's actions: starting a new trunk destroys the
// old one (also when the old one is the process asking for it; it then takes no further step).
// Branches run beside it. An orphan survives clear(), the clearing at a room change.
//
// The processes of a run are kept by the ProcessManager of the current registry: ids "p0", "p1",
// ... never repeat within a run; a registry thrown away takes its processes with it.
//
// Skipping. skip() skips the active command, then takes the queued commands off one by one and
// skips them (commands that a skipped command stacks in front are met next) until it meets a
// closing element (a `skip` element with `_end`, which a skip block appends after its commands):
// there the active command is let go and the process runs on after the closing element. Without
// a closing element the process is destroyed. A completion reported by the active command while
// the walk is under way is ignored: the walk decides what runs next.
//
// Nesting. What nests within one synchronous run - blocks stacked inside blocks while the
// command that stacks them has not returned (scripts calling scripts), and runs started inside
// runs (processes started by commands, methods calling methods) - stops at a depth of kMaxNesting
// with the trace line "[Process] nesting too deep.": the block is not added, the process is not
// run. A run ends when the queue runs out or a command waits; the run that goes on after the
// wait starts again at depth 0, so scripts that loop through waits run for as long as they like.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/events.h"
#include "platform/markup.h"
#include "player/control/command.h"

namespace vintrel::model {
class Action;
class Dialogue;
}  // namespace vintrel::model

namespace vintrel::control {

class ProcessCommand;
class ProcessManager;

using DialogueList = std::vector<std::shared_ptr<model::Dialogue>>;

class Process final : public Command {
  struct Enforcer {
   private:
    Enforcer() = default;
    friend class ProcessManager;
  };

 public:
  static constexpr int kMaxNesting = 200;
  static constexpr const char* NESTING_TOO_DEEP = "[Process] nesting too deep.";

  Process(Enforcer, ProcessManager& manager, std::string id, std::uint64_t serial, bool orphan);
  ~Process() override;

  // --- the registry of the current run (ProcessManager::current())
  // Starts a process for the action (its script and its dialogue lines) and runs it: a new trunk
  // unless `branch`. The process may already have run to its end (and be destroyed) on return.
  static std::shared_ptr<Process> create(const std::shared_ptr<model::Action>& action, bool branch = false,
                                         bool orphan = false);
  // A process for a script element as it is (no copy), with no dialogue lines.
  static std::shared_ptr<Process> createXML(const platform::XmlRef& script, bool branch = false,
                                            bool orphan = false);
  // Destroys the trunk, orphan or not.
  static void clearTrunk();
  // Destroys every process except `exclude` and the orphans.
  static void clear(const Process* exclude = nullptr);
  // Skips every process registered when the skip begins (all), or only the trunk.
  static void skipAll(bool all = true);
  // stop() / resume() on every process.
  static void pauseAll();
  static void playAll();

  // --- one process
  const std::string& id() const { return _id; }
  bool orphan() const { return _orphan; }
  bool isTrunk() const;
  bool destroyed() const { return _destroyed; }
  // The lines that `dialogue` commands speak from (they take lines out of it).
  DialogueList& dialogue() { return _dialogue; }
  const DialogueList& dialogue() const { return _dialogue; }

  // Adds the commands of a script: the element's own command (when its name has a handler), then
  // one per direct child element with a handler, each holding its very element. Without `stack`
  // they go after the last queued command; with it before the first, so they run as soon as the
  // active command completes (a block stacked later runs before blocks stacked earlier).
  void addScript(const platform::XmlRef& element, bool stack = false);
  // False (with the trace line "[Process] nesting too deep.") when `levels` blocks, each stacked
  // by a command of the one before, would be refused from here.
  bool canStack(int levels = 1) const;
  // Destroys every queued command without running or skipping it.
  void purgeQueue();

  void skip() override;
  // Forwarded to the active command.
  void stop() override;
  void resume() override;
  // Ends the process: lets go of the active command, purges the queue, drops the end script and
  // the lines and leaves the registry. Nothing of it runs afterwards.
  void destroy() override;

  // The end script: the elements (copied) wrapped in a `script` element; with `skip` the system's
  // skip key calls callEndScript().
  void setEndScript(const std::vector<platform::XmlRef>& commands, bool skip = false);
  // Lets go of the active command, purges the queue, adds the end script's commands and runs.
  void callEndScript();
  bool hasEndScript() const { return static_cast<bool>(_endScript); }

  // Inspection.
  std::size_t queueSize() const;
  Command* activeCommand() const;
  bool skipping() const { return _skipping; }

  std::string toString() const override { return "[Process]"; }

 protected:
  void _run() override;

 private:
  friend class Command;
  friend class ProcessManager;

  void _onCommandComplete(Command& command);
  void _runQueue();
  void _letGoActive();
  void _armSkipKey(bool arm);
  // A queued command: made when its script was added, or made from its element when its turn
  // comes (for the handlers CommandFactory::deferredMaker names), with its nesting depth. The
  // elements that follow one another in a script with the same such handler wait as one run:
  // `element` is the next of them and `last` the last, and `make` makes their handlers;
  // `immediate`, when set, does their commands without handlers.
  struct Queued {
    std::shared_ptr<ProcessCommand> cmd;
    HandlerMaker make = nullptr;
    ImmediateStep immediate = nullptr;
    platform::XmlRef element;
    pugi::xml_node last;
    int depth = 0;
    std::uint64_t stackedInRun = 0;
  };
  bool _queueEmpty() const { return _head == _queue.size(); }
  // Takes the next command off the queue, made now when it waited to be made; null when making
  // it failed or the element has no such handler.
  std::shared_ptr<ProcessCommand> _takeNext(const std::shared_ptr<Process>& self);
  // Runs the next command in place when its class does it without a handler; false (and
  // nothing taken) otherwise.
  bool _runAtOnce();
  // Drops the queue's first place.
  void _popHead() {
    if (++_head == _queue.size()) {
      _queue.clear();
      _head = 0;
    }
  }

  // The command is the one running now: its depth within the current run.
  void _enter(const ProcessCommand& cmd) { _currentDepth = cmd._stackedInRun == _runSerial ? cmd._depth : 0; }

  ProcessManager* _manager;
  std::string _id;
  std::uint64_t _serial;
  bool _orphan;
  bool _destroyed = false;
  bool _running = false;
  bool _again = false;
  bool _skipping = false;
  // The depth of the command running now within the current synchronous run, and that run's
  // number (it grows with every run of this process).
  int _currentDepth = 0;
  std::uint64_t _runSerial = 0;
  // The queue in running order from _head on; the places before it are taken (and empty), and
  // a block stacked in front reuses them.
  std::vector<Queued> _queue;
  std::size_t _head = 0;
  std::shared_ptr<ProcessCommand> _active;
  // The command whose call runs now, and the reference that keeps it alive once let go.
  ProcessCommand* _calling = nullptr;
  std::shared_ptr<ProcessCommand> _callKeep;
  DialogueList _dialogue;
  platform::XmlRef _endScript;
  platform::Subscription _skipKey;
};

// The processes of one run: the table by id, the trunk id and the id counter.
class ProcessManager {
 public:
  ProcessManager() = default;
  ~ProcessManager();
  ProcessManager(const ProcessManager&) = delete;
  ProcessManager& operator=(const ProcessManager&) = delete;

  // The manager of the current registry (made on first use, dropped with its registry); one
  // shared manager while no registry exists.
  static ProcessManager& current();

  std::shared_ptr<Process> create(const std::shared_ptr<model::Action>& action, bool branch = false,
                                  bool orphan = false);
  std::shared_ptr<Process> createXML(const platform::XmlRef& script, bool branch = false, bool orphan = false);
  void clearTrunk();
  void clear(const Process* exclude = nullptr);
  void skip(bool all = true);
  void pause();
  void play();

  // Null for an unknown (or destroyed) id.
  std::shared_ptr<Process> get(const std::string& id) const;
  std::shared_ptr<Process> trunk() const;
  // "" while there is no trunk.
  const std::string& trunkId() const { return _trunkId; }
  std::size_t size() const { return _table.size(); }
  // The ids of the registered processes, oldest first.
  std::vector<std::string> ids() const;
  // The number the next id takes.
  std::uint64_t counter() const { return _counter; }

  // Destroys every process (orphans too) and sets the counter back to 0.
  void reset();
  // False once the registry the manager belongs to is gone (its processes then take no step).
  bool alive() const { return !_bound || !_lifetime.expired(); }

 private:
  friend class Process;
  std::shared_ptr<Process> _build(bool branch, bool orphan);
  void _start(const std::shared_ptr<Process>& process);
  void _unregister(Process& process);
  std::vector<std::shared_ptr<Process>> _snapshot() const;

  std::map<std::uint64_t, std::shared_ptr<Process>> _table;
  std::weak_ptr<const void> _lifetime;
  bool _bound = false;
  std::string _trunkId;
  std::uint64_t _counter = 0;
};

}  // namespace vintrel::control
