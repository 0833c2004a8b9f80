/*
 * Runs scripts as queues of commands, one at a time in each process. The manager of the current
 * registry builds a process, lets addScript() fill its queue, enters it in its table and calls it.
 * _runQueue() then takes places from the head until a command stays active; that command's
 * completion comes back through _onCommandComplete(), which releases it and runs on. A dry queue
 * ends the process: destroy() releases its commands and takes it out of the table. Commands can
 * call back into their process while it works, so flags and kept pointers guard the loops.
 */
#include "player/control/process.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/input_events.h"
#include "platform/stage.h"
#include "platform/trace.h"
#include "player/control/command_factory.h"
#include "player/core/igame_system.h"
#include "player/model/action.h"
#include "player/registry.h"

namespace vintrel::control {

using platform::Trace;

namespace {

// How many process runs are nested inside one another on the call stack right now.
int g_runDepth = 0;

struct RunDepth {
  RunDepth() { ++g_runDepth; }
  ~RunDepth() { --g_runDepth; }
  RunDepth(const RunDepth&) = delete;
  RunDepth& operator=(const RunDepth&) = delete;
};

std::shared_ptr<Process> asProcess(const std::shared_ptr<platform::EventDispatcher>& p) {
  return std::static_pointer_cast<Process>(p);
}

}  // namespace

// --- Process: statics

std::shared_ptr<Process> Process::create(const std::shared_ptr<model::Action>& action, bool branch, bool orphan) {
  return ProcessManager::current().create(action, branch, orphan);
}

std::shared_ptr<Process> Process::createXML(const platform::XmlRef& script, bool branch, bool orphan) {
  return ProcessManager::current().createXML(script, branch, orphan);
}

void Process::clearTrunk() { ProcessManager::current().clearTrunk(); }
void Process::clear(const Process* exclude) { ProcessManager::current().clear(exclude); }
void Process::skipAll(bool all) { ProcessManager::current().skip(all); }
void Process::pauseAll() { ProcessManager::current().pause(); }
void Process::playAll() { ProcessManager::current().play(); }

// --- Process

Process::Process(Enforcer, ProcessManager& manager, std::string id, std::uint64_t serial, bool orphan)
    : _manager(&manager), _id(std::move(id)), _serial(serial), _orphan(orphan) {}

Process::~Process() {
  // Normally destroyed before the last reference goes; release what is left without the manager.
  _destroyed = true;
  if (_active) {
    auto cmd = std::move(_active);
    cmd->_listener = nullptr;
    cmd->stop();
    cmd->destroy();
  }
  for (std::size_t i = _head; i < _queue.size(); ++i)
    if (_queue[i].cmd) _queue[i].cmd->destroy();
}

bool Process::isTrunk() const { return !_destroyed && _manager && _manager->_trunkId == _id; }

Command* Process::activeCommand() const { return _active.get(); }

// Queues the element itself and then its child elements, at the end or, when stacking, at the
// head. Stacked commands lie one level deeper than the running one; the run serial kept beside the
// depth tells later whether that nesting still counts.
void Process::addScript(const platform::XmlRef& element, bool stack) {
  if (_destroyed || !element) return;
  if (stack && !canStack()) return;
  const int depth = stack ? _currentDepth + 1 : 0;
  std::shared_ptr<Process> self = asProcess(shared_from_this());
  // Into an empty queue the commands go straight in; otherwise as a block.
  const bool direct = !stack && _queueEmpty();
  std::vector<Queued> block;
  std::vector<Queued>& into = direct ? _queue : block;
  // A handler that can be made when its turn comes waits as its element (in the run of such
  // elements that it continues); the others are made now.
  constexpr std::size_t kNoRun = static_cast<std::size_t>(-1);
  std::size_t run = kNoRun;
  auto add = [&](const platform::XmlRef& ref) {
    ImmediateStep immediate = nullptr;
    if (HandlerMaker make = CommandFactory::deferredMaker(ref, &immediate)) {
      // Neighbours with one maker share a place: three in a row make a single entry whose last
      // node moves on twice. The place is held as an index because the vector may move as it
      // grows.
      if (run != kNoRun && into[run].make == make) {
        into[run].last = ref.node;
        return;
      }
      run = into.size();
      Queued& q = into.emplace_back();
      q.make = make;
      q.immediate = immediate;
      q.element = ref;
      q.last = ref.node;
      q.depth = depth;
      q.stackedInRun = _runSerial;
      return;
    }
    // Ends the run even if no command comes of it: _takeNext() walks the siblings from the first
    // element to the last and would otherwise apply the run's maker to this element too.
    run = kNoRun;
    std::shared_ptr<ProcessCommand> cmd = CommandFactory::create(ref, self);
    if (!cmd) return;
    cmd->_depth = depth;
    cmd->_stackedInRun = _runSerial;
    Queued& q = into.emplace_back();
    q.cmd = std::move(cmd);
    q.depth = depth;
    q.stackedInRun = _runSerial;
  };
  if (direct) {
    _queue.clear();
    _head = 0;
  }
  add(element);
  // The element's children are not its siblings: they begin runs of their own.
  run = kNoRun;
  platform::XmlRef ref{element.doc, {}};
  for (pugi::xml_node child = element.node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    ref.node = child;
    add(ref);
  }
  // Making a handler may have ended this process. Its own purge came before the places added
  // since, so they are released here, whether they went into the block or straight into the queue.
  if (_destroyed) {
    for (auto& q : block)
      if (q.cmd) q.cmd->destroy();
    purgeQueue();
    return;
  }
  if (direct) return;
  if (!stack) {
    // A queue that never runs dry (blocks appended while a command waits) drops its taken places.
    _queue.erase(_queue.begin(), _queue.begin() + static_cast<std::ptrdiff_t>(_head));
    _head = 0;
    _queue.insert(_queue.end(), std::make_move_iterator(block.begin()), std::make_move_iterator(block.end()));
  } else if (_head >= block.size()) {
    // Reuses the places already taken: with the head at 3 and a block of 2, the head goes back to
    // 1 and entries 1 and 2 take the block, so nothing behind them shifts.
    _head -= block.size();
    std::move(block.begin(), block.end(), _queue.begin() + static_cast<std::ptrdiff_t>(_head));
  } else {
    _queue.insert(_queue.begin() + static_cast<std::ptrdiff_t>(_head), std::make_move_iterator(block.begin()),
                  std::make_move_iterator(block.end()));
  }
}

bool Process::canStack(int levels) const {
  if (_currentDepth + levels <= kMaxNesting) return true;
  Trace::warning(NESTING_TOO_DEEP);
  return false;
}

// The queue is moved out first, so a destroy() that reaches back into this process meets an empty
// queue and not the vector being walked.
void Process::purgeQueue() {
  std::vector<Queued> queue = std::move(_queue);
  const std::size_t head = _head;
  _queue.clear();
  _head = 0;
  for (std::size_t i = head; i < queue.size(); ++i)
    if (queue[i].cmd) queue[i].cmd->destroy();
}

// Counts elements, not places: a run from its first to its third element adds three. The walk
// stops at the run's last node, since the siblings after it belong to other places.
std::size_t Process::queueSize() const {
  std::size_t n = 0;
  for (std::size_t i = _head; i < _queue.size(); ++i) {
    const Queued& q = _queue[i];
    if (q.cmd) {
      ++n;
      continue;
    }
    for (pugi::xml_node c = q.element.node; c; c = c.next_sibling()) {
      if (c.type() == pugi::node_element) ++n;
      if (c == q.last) break;
    }
  }
  return n;
}

// Yields null when the place gave no command, and the callers go on to the next. A run stays at
// the head while its node moves along, so an element, a text and an element take three calls, the
// middle one null.
std::shared_ptr<ProcessCommand> Process::_takeNext(const std::shared_ptr<Process>& self) {
  Queued& q = _queue[_head];
  std::shared_ptr<ProcessCommand> cmd;
  bool taken = true;
  if (q.cmd) {
    cmd = std::move(q.cmd);
  } else {
    const pugi::xml_node node = q.element.node;
    const int depth = q.depth;
    const std::uint64_t stackedInRun = q.stackedInRun;
    // Between the elements of a run there are only nodes that are not elements.
    HandlerMaker make = node.type() == pugi::node_element ? q.make : nullptr;
    platform::XmlRef element;
    if (node == q.last || !node) {
      element = std::move(q.element);
    } else {
      element = q.element;
      q.element.node = node.next_sibling();
      taken = false;
    }
    if (make) {
      cmd = CommandFactory::create(make, std::move(element), self);
      if (cmd) {
        cmd->_depth = depth;
        cmd->_stackedInRun = stackedInRun;
      }
    }
  }
  if (taken) _popHead();
  return cmd;
}

// Runs a step that needs no handler object. False leaves the place untouched for _takeNext(); true
// means one node was consumed, even if it was no element or its step threw.
bool Process::_runAtOnce() {
  Queued& q = _queue[_head];
  if (q.cmd || !q.immediate) return false;
  const pugi::xml_node node = q.element.node;
  const ImmediateStep step = node.type() == pugi::node_element ? q.immediate : nullptr;
  // Depth counts within the run it was stacked in: stacked at depth 2 in run 7, an entry counts as
  // 2 there and as 0 in run 8.
  _currentDepth = q.stackedInRun == _runSerial ? q.depth : 0;
  // The run's last element takes its document along; before that the queue holds it (the step
  // touches neither the process nor its queue).
  platform::XmlRef last;
  if (node == q.last || !node) {
    last = std::move(q.element);
    _popHead();
  } else {
    q.element.node = node.next_sibling();
  }
  if (!step) return true;
  try {
    step(node);
  } catch (const std::exception& e) {
    Trace::error("[" + CommandFactory::handlerName(node.name()) + "] failed: " + e.what());
  } catch (...) {
    Trace::error("[" + CommandFactory::handlerName(node.name()) + "] failed.");
  }
  return true;
}

void Process::_run() { _runQueue(); }

void Process::_runQueue() {
  if (_destroyed || _skipping) return;
  // A completion inside a command's call: the loop below goes on once that call returns.
  if (_running) return;
  std::shared_ptr<Process> keep = asProcess(shared_from_this());
  if (_manager && !_manager->alive()) {
    destroy();
    return;
  }
  // The count spans the processes that start one another on the call stack, so a script that keeps
  // starting itself is cut off at the limit and its process destroyed.
  if (g_runDepth >= kMaxNesting) {
    Trace::warning(NESTING_TOO_DEEP);
    destroy();
    return;
  }
  {
    RunDepth depth;
    _running = true;
    // A new synchronous run: what was stacked before it no longer nests.
    ++_runSerial;
    _currentDepth = 0;
    while (!_destroyed && !_active && !_skipping && !_queueEmpty()) {
      if (_runAtOnce()) continue;
      _active = _takeNext(keep);
      if (!_active) continue;
      ProcessCommand* cmd = _active.get();
      // Set before the call, so that a command completing inside it is heard.
      cmd->_listener = this;
      _enter(*cmd);
      _calling = cmd;
      try {
        cmd->call();
      } catch (const std::exception& e) {
        Trace::error(cmd->toString() + " failed: " + e.what());
        if (_active.get() == cmd) _letGoActive();
      } catch (...) {
        Trace::error(cmd->toString() + " failed.");
        if (_active.get() == cmd) _letGoActive();
      }
      _calling = nullptr;
      // A command let go during its own call is released now that the call has returned.
      _callKeep.reset();
    }
    _running = false;
    // Blocks stacked before the next run (by a command completing later) nest in nothing.
    _currentDepth = 0;
  }
  // Checked afresh, because the loop also stops for a waiting command, a skip or a destroyed
  // process. Completion is reported while the process is still registered, and destroy() follows.
  if (!_destroyed && !_active && !_skipping && _queueEmpty()) {
    // The end of the script.
    _complete();
    destroy();
  }
}

void Process::_onCommandComplete(Command& command) {
  if (_destroyed || _active.get() != &command) return;
  // The skip walk decides what runs next.
  if (_skipping) return;
  _letGoActive();
  _runQueue();
}

void Process::_letGoActive() {
  if (!_active) return;
  // The member is emptied before the command is stopped, so calls that come back in find no active
  // command to release again.
  std::shared_ptr<ProcessCommand> cmd = std::move(_active);
  _active.reset();
  cmd->_listener = nullptr;
  cmd->stop();
  cmd->destroy();
  // Still inside its own call: it lives until that call returns.
  if (cmd.get() == _calling) _callKeep = std::move(cmd);
}

// Skips the active command, then walks the queue, rereading it each time so that blocks stacked by
// a skipped command are walked too. Meanwhile _skipping silences completions and _runQueue(). The
// walk ends the process unless a command with a break point ends the skip first.
void Process::skip() {
  if (_destroyed || _skipping) return;
  std::shared_ptr<Process> keep = asProcess(shared_from_this());
  _skipping = true;
  if (!_running) {
    ++_runSerial;
    _currentDepth = 0;
  }
  if (_active) {
    std::shared_ptr<ProcessCommand> active = _active;
    _enter(*active);
    active->skip();
    if (_destroyed) return;
  }
  while (!_queueEmpty()) {
    std::shared_ptr<ProcessCommand> cmd = _takeNext(keep);
    if (!cmd) continue;
    _enter(*cmd);
    cmd->skip();
    const bool closing = cmd->breakPoint();
    cmd->destroy();
    if (_destroyed) return;
    if (closing) {
      // Must be cleared first, or _runQueue() would return at once; the skipped active command is
      // still held and has to go before the loop can start.
      _skipping = false;
      _letGoActive();
      _runQueue();
      return;
    }
  }
  _skipping = false;
  destroy();
}

void Process::stop() {
  if (_active) _active->stop();
}

void Process::resume() {
  if (_active) _active->resume();
}

// The flag goes up first, so calls made back during the teardown return early. The kept pointer
// matters because _unregister() may drop the table's reference; lock() gives null where
// shared_from_this() would throw for want of an owner.
void Process::destroy() {
  if (_destroyed) return;
  std::shared_ptr<platform::EventDispatcher> keep = weak_from_this().lock();
  _destroyed = true;
  _armSkipKey(false);
  _letGoActive();
  purgeQueue();
  _endScript = {};
  _dialogue.clear();
  if (_manager) _manager->_unregister(*this);
  Command::destroy();
}

void Process::setEndScript(const std::vector<platform::XmlRef>& commands, bool skip) {
  if (_destroyed) return;
  auto doc = std::make_shared<pugi::xml_document>();
  pugi::xml_node root = doc->append_child("script");
  for (const auto& c : commands)
    if (c.node) root.append_copy(c.node);
  _endScript = platform::XmlRef{doc, root};
  _armSkipKey(skip);
}

// Replaces whatever is left of the script by the end script. Dropping the key first means a second
// press has no effect, and inside a running loop _runQueue() returns and that loop picks up the
// new queue.
void Process::callEndScript() {
  if (_destroyed || !_endScript) return;
  _armSkipKey(false);
  _letGoActive();
  purgeQueue();
  addScript(_endScript);
  _runQueue();
}

void Process::_armSkipKey(bool arm) {
  _skipKey.reset();
  if (!arm) return;
  platform::Stage* s = stage();
  if (!s) return;
  std::weak_ptr<platform::EventDispatcher> weak = weak_from_this();
  _skipKey = s->subscribe(platform::KeyboardEvent::KEY_DOWN, [weak](platform::Event& e) {
    auto self = weak.lock();
    auto* key = e.as<platform::KeyboardEvent>();
    if (!self || !key) return;
    auto* p = static_cast<Process*>(self.get());
    core::IGameSystem* system = p->gameSystem();
    const unsigned code = system ? system->skipKeyCode() : 9u;
    if (key->keyCode == code) p->callEndScript();
  });
}

// --- ProcessManager

namespace {

struct ManagerSlot {
  const Registry* registry;
  std::weak_ptr<const void> lifetime;
  std::unique_ptr<ProcessManager> manager;
};

std::vector<ManagerSlot>& managerSlots() {
  static std::vector<ManagerSlot> slots;
  return slots;
}

}  // namespace

ProcessManager& ProcessManager::current() {
  auto& slots = managerSlots();
  // The managers of registries that are gone go with them.
  std::vector<std::unique_ptr<ProcessManager>> stale;
  // Expired entries go before the lookup, so a new registry at an old one's address can't inherit
  // its manager. They are destroyed after the loop, because a manager's destructor ends its
  // processes, whose code may come back here.
  for (auto it = slots.begin(); it != slots.end();) {
    if (it->registry && it->lifetime.expired()) {
      stale.push_back(std::move(it->manager));
      it = slots.erase(it);
    } else {
      ++it;
    }
  }
  stale.clear();
  const Registry* reg = Registry::current();
  for (auto& slot : managerSlots())
    if (slot.registry == reg) return *slot.manager;
  ManagerSlot slot{reg, reg ? reg->lifetime() : std::weak_ptr<const void>{}, std::make_unique<ProcessManager>()};
  slot.manager->_lifetime = slot.lifetime;
  slot.manager->_bound = reg != nullptr;
  managerSlots().push_back(std::move(slot));
  return *managerSlots().back().manager;
}

ProcessManager::~ProcessManager() { reset(); }

std::shared_ptr<Process> ProcessManager::_build(bool branch, bool orphan) {
  const std::uint64_t serial = _counter++;
  std::string id = "p" + std::to_string(serial);
  // The old trunk has to end first: clearTrunk() empties _trunkId, which would wipe the new id if
  // that were set earlier.
  if (!branch) {
    clearTrunk();
    _trunkId = id;
  }
  return std::make_shared<Process>(Process::Enforcer{}, *this, std::move(id), serial, orphan);
}

void ProcessManager::_start(const std::shared_ptr<Process>& process) {
  // Adding the script may already have destroyed the process. The table entry comes before the
  // call, since a script that ends within it unregisters itself and would otherwise be entered
  // after its end.
  if (process->destroyed()) return;
  _table[process->_serial] = process;
  process->call();
}

std::shared_ptr<Process> ProcessManager::create(const std::shared_ptr<model::Action>& action, bool branch,
                                                bool orphan) {
  std::shared_ptr<Process> p = _build(branch, orphan);
  if (action) {
    p->_dialogue = action->getDialogueQueue();
    p->addScript(action->script());
  }
  _start(p);
  return p;
}

std::shared_ptr<Process> ProcessManager::createXML(const platform::XmlRef& script, bool branch, bool orphan) {
  std::shared_ptr<Process> p = _build(branch, orphan);
  p->addScript(script);
  _start(p);
  return p;
}

void ProcessManager::clearTrunk() {
  if (std::shared_ptr<Process> t = trunk()) t->destroy();
  _trunkId.clear();
}

void ProcessManager::clear(const Process* exclude) {
  for (auto& p : _snapshot())
    if (p.get() != exclude && !p->orphan() && !p->destroyed()) p->destroy();
}

void ProcessManager::skip(bool all) {
  if (!all) {
    if (std::shared_ptr<Process> t = trunk()) t->skip();
    return;
  }
  for (auto& p : _snapshot())
    if (!p->destroyed()) p->skip();
}

void ProcessManager::pause() {
  for (auto& p : _snapshot())
    if (!p->destroyed()) p->stop();
}

void ProcessManager::play() {
  for (auto& p : _snapshot())
    if (!p->destroyed()) p->resume();
}

std::shared_ptr<Process> ProcessManager::get(const std::string& id) const {
  if (id.size() < 2 || id[0] != 'p') return nullptr;
  for (const auto& [serial, p] : _table)
    if (p->id() == id) return p;
  return nullptr;
}

std::shared_ptr<Process> ProcessManager::trunk() const { return _trunkId.empty() ? nullptr : get(_trunkId); }

std::vector<std::string> ProcessManager::ids() const {
  std::vector<std::string> out;
  out.reserve(_table.size());
  for (const auto& [serial, p] : _table) out.push_back(p->id());
  return out;
}

// Ends orphans too, unlike clear(), and ids begin at "p0" again.
void ProcessManager::reset() {
  for (auto& p : _snapshot()) p->destroy();
  _table.clear();
  _trunkId.clear();
  _counter = 0;
}

void ProcessManager::_unregister(Process& process) {
  auto it = _table.find(process._serial);
  // Serials repeat after reset(), so the address is compared as well; a leftover process can't
  // remove a newer one with its number.
  if (it != _table.end() && it->second.get() == &process) {
    // Keep the process alive until this call has returned to it.
    std::shared_ptr<Process> keep = std::move(it->second);
    _table.erase(it);
  }
  if (_trunkId == process.id()) _trunkId.clear();
}

// Destroying or starting a process changes the table, so callers walk these copies, which also
// keep the processes alive meanwhile.
std::vector<std::shared_ptr<Process>> ProcessManager::_snapshot() const {
  std::vector<std::shared_ptr<Process>> out;
  out.reserve(_table.size());
  for (const auto& [serial, p] : _table) out.push_back(p);
  return out;
}

}  // namespace vintrel::control
