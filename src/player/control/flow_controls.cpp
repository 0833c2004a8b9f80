/*
 * Carries out the script commands that steer a process, working from attributes and child nodes of
 * each command's source element. Skip, scriptParse and scriptCall build a script document and put
 * it at the front of the parent process's queue, while process and method start their script
 * through `Process::create` or the game controller. The stage is the shared meeting point: skip
 * and signal send events on it, and a wait can listen for one. Commands end by calling
 * `_complete()`; a wait may hold that call back until its timer or event, and a debug command that
 * changes the console's display returns without it. The process, stage, console and other services
 * are looked up when needed and tested for null, so a missing one drops that effect.
 */
#include "player/control/flow_controls.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/stage.h"
#include "platform/timer.h"
#include "platform/trace.h"
#include "platform/web.h"
#include "player/control/command_name.h"
#include "player/control/logic_bridge.h"
#include "player/control/process.h"
#include "player/core/igame_controller.h"
#include "player/core/igame_debugger.h"
#include "player/core/iui_layers.h"
#include "events/vintrel_event.h"
#include "player/model/action.h"
#include "player/model/game_model.h"
#include "player/model/methodology.h"
#include "player/model/room.h"
#include "player/model/script.h"
#include "player/logic/string_util.h"
#include "utils/convert.h"
#include "utils/xml_util.h"

namespace vintrel::control {

using platform::Trace;
using utils::XmlUtil;

namespace {

// A new document whose root is a `script` element.
platform::XmlRef newScript() {
  auto doc = std::make_shared<pugi::xml_document>();
  pugi::xml_node root = doc->append_child("script");
  // The node is only a handle into the document, so the reference carries the shared document
  // along; without it the node would dangle once this function returns.
  return platform::XmlRef{doc, root};
}

void sendOnStage(platform::Stage* stage, platform::Event& e) {
  if (stage) stage->dispatchEvent(e);
}

}  // namespace

// --- skip

void SkipControl::parse(const platform::XmlRef& element) {
  ProcessCommand::parse(element);
  // Presence alone decides: `_end` with any value, even "0", marks a break point.
  _breakPoint = XmlUtil::hasAttribute(element.node, END);
}

// Child nodes are tested first, so an element that has both children and `_end` opens a block and
// does not act as a closing element.
void SkipControl::_steps() {
  pugi::xml_node node = _sourceXML.node;
  if (node && node.first_child()) {
    platform::XmlRef block = newScript();
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) block.node.append_copy(c);
    // The closing element goes in last so that it runs after the copied children: a skip holding a
    // and b becomes a script of a, b, skip with `_end` "1". When that last element is run, it has
    // no children and takes the other branch below.
    block.node.append_child(CommandName::SKIP).append_attribute(END).set_value("1");
    if (auto p = parentProcess()) p->addScript(block, true);
    if (core::ISkipButton* button = uiSkip()) button->setEnabled(true);
    events::VintrelEvent e(events::VintrelEvent::SEQUENCE_START);
    sendOnStage(stage(), e);
  } else if (_breakPoint) {
    if (core::ISkipButton* button = uiSkip()) button->setEnabled(false);
    events::VintrelEvent e(events::VintrelEvent::SEQUENCE_END);
    sendOnStage(stage(), e);
  }
  _complete();
}

// --- process

void ProcessControl::parse(const platform::XmlRef& element) {
  ProcessCommand::parse(element);
  _trunk = XmlUtil::readFlag(element.node, "trunk", false);
  _orphan = XmlUtil::readFlag(element.node, "orphan", false);
  platform::XmlRef script = newScript();
  for (pugi::xml_node c = element.node.first_child(); c; c = c.next_sibling()) script.node.append_copy(c);
  _action = model::Action::create();
  _action->addScript(script);
  // This is a snapshot taken at parse: lines that join the owner's queue between parse and run do
  // not reach the action.
  if (auto p = parentProcess())
    for (const auto& line : p->dialogue()) _action->addDialogue(line);
}

void ProcessControl::_start(bool skipIt) {
  // Starting a trunk may destroy the owning process and this command with it.
  std::shared_ptr<model::Action> action = _action;
  if (action) {
    std::shared_ptr<Process> started = Process::create(action, !_trunk, _orphan);
    // The new process may already have run to its end and been destroyed inside `create`, so both
    // the pointer and its state are tested before the skip.
    if (skipIt && started && !started->destroyed()) started->skip();
  }
  _complete();
}

void ProcessControl::destroy() {
  _action.reset();
  ProcessCommand::destroy();
}

// --- scriptParse


std::string ScriptParseControl::fillFields(std::string_view text) {
  static constexpr std::string_view OPEN = "%*", CLOSE = "*%";
  std::string out;
  std::size_t pos = 0;
  // Each value goes in escaped and is not scanned again, so a game-state value can neither add
  // markup nor become a field itself.
  while (auto token = logic::StringUtil::getEnclosureToken(text.substr(pos), OPEN, CLOSE)) {
    // Token offsets count from `pos`, not from the start of the text, and span both delimiters.
    // For "a%*x*%b" the token is 1 to 6, the inner text starts at 3 and is 6 - 1 - 2 - 2 = 1
    // character long, "x", and the scan goes on at 6 with "b".
    const std::size_t begin = pos + token->begin, end = pos + token->end;
    out.append(text.substr(pos, begin - pos));
    std::string_view inner = text.substr(begin + OPEN.size(), end - begin - OPEN.size() - CLOSE.size());
    out += platform::escapeXml(logicParse(inner));
    pos = end;
  }
  out.append(text.substr(pos));
  return out;
}

void ScriptParseControl::_steps() {
  // Only the text content is a template: element children are not read.
  std::string filled = fillFields(platform::textOf(_sourceXML.node));
  std::string markup;
  // The 17 extra characters are the wrapper: 8 for the opening tag and 9 for the closing one.
  markup.reserve(filled.size() + 17);
  markup += "<script>";
  markup += filled;
  markup += "</script>";
  auto doc = std::make_shared<pugi::xml_document>();
  // `load_buffer` parses its own copy, so the document does not depend on `markup`, which ends
  // with this call.
  pugi::xml_parse_result ok = doc->load_buffer(markup.data(), markup.size(), pugi::parse_default);
  pugi::xml_node root = doc->document_element();
  int roots = 0;
  for (pugi::xml_node c = doc->first_child(); c; c = c.next_sibling()) roots += c.type() == pugi::node_element;
  // Counting the root elements catches a template that closes the wrapper itself and opens
  // another: pugixml accepts several roots, and the nodes after the first would otherwise be
  // dropped without a word.
  if (!ok || roots != 1 || std::string_view(root.name()) != "script") {
    Trace::warning("invalid parse expression.");
  } else if (auto p = parentProcess()) {
    p->addScript(platform::XmlRef{doc, root}, true);
  }
  _complete();
}

// --- scriptCall

void ScriptControl::_steps() {
  pugi::xml_node node = _sourceXML.node;
  auto p = parentProcess();
  model::GameModel* game = model::GameModel::getInstance();
  // Shared by both lookups below. A null script covers an unknown global id as well as a missing
  // game or room, and each of these ends in the same warning.
  auto run = [&](const std::shared_ptr<model::Script>& script) {
    if (!script || !script->hasElement()) {
      Trace::warning(toString() + " invalid script reference.");
      return;
    }
    platform::XmlRef filled = script->getParamScript(node);
    if (filled && p) p->addScript(filled, true);
  };
  if (auto id = XmlUtil::attribute(node, "global")) {
    std::string key(*id);
    run(game && game->hasScript(key) ? game->getScript(key) : nullptr);
  }
  if (auto id = XmlUtil::attribute(node, "room")) {
    std::shared_ptr<model::Room> room = game ? game->currentRoomModel() : nullptr;
    run(room ? room->getScript(std::string(*id)) : nullptr);
  }
  _complete();
}

// --- method

void MethodControl::_steps() {
  pugi::xml_node node = _sourceXML.node;
  model::GameModel* game = model::GameModel::getInstance();
  // Points at the game's own pointer, so two things can be absent: the game (`store` is null) and
  // its method store (`*store` is null). Each use below tests both.
  const std::shared_ptr<model::Methodology>* store = game ? &game->methodology() : nullptr;
  if (auto id = XmlUtil::attribute(node, "call")) {
    if (store && *store) {
      platform::XmlRef script = (*store)->getMethod(std::string(*id), node);
      if (script) {
        const bool branch = XmlUtil::readFlag(node, "branch", true);
        if (core::IGameController* controller = gameController()) controller->processXML(script, branch);
      }
    }
  } else if (auto defineId = XmlUtil::attribute(node, "define")) {
    if (store && *store) (*store)->setMethod(std::string(*defineId), node);
  } else if (auto clearId = XmlUtil::attribute(node, "clear")) {
    if (store && *store) (*store)->clearMethod(std::string(*clearId));
  }
  _complete();
}

// --- wait

void WaitControl::parse(const platform::XmlRef& element) {
  ProcessCommand::parse(element);
  if (auto seconds = XmlUtil::attribute(element.node, "seconds")) {
    const double s = utils::readLeadingInt(*seconds);
    // Text without a leading integer leaves the delay at -1, so the command falls back to
    // `stageEvent` or ends at once. "2.7" gives 2000 ms and "-3" gives 0.
    if (!std::isnan(s)) _delayMs = std::max(0.0, s) * 1000.0;
  }
  if (auto type = XmlUtil::attribute(element.node, "stageEvent")) {
    _hasStageEvent = true;
    _stageEvent = std::string(*type);
  }
}

void WaitControl::_run() {
  // A delay of 0 still takes the timer path, and a timer wins when `stageEvent` is present too.
  if (_delayMs >= 0) {
    platform::TimerService* timers = timerService();
    if (!timers) {
      Trace::warning(toString() + " there is no frame loop to wait on; the wait ends at once.");
      _finish();
      return;
    }
    _timer = platform::Timer::create(*timers, _delayMs, 1);
    // The callback holds only a weak pointer, so the subscription does not keep the command alive;
    // the locked one keeps it alive while `_finish()` runs.
    std::weak_ptr<platform::EventDispatcher> weak = weak_from_this();
    _timerListener = _timer->subscribe(platform::TimerEvent::TIMER_COMPLETE, [weak](platform::Event&) {
      if (auto self = weak.lock()) static_cast<WaitControl*>(self.get())->_finish();
    });
    _timer->start();
    return;
  }
  if (_hasStageEvent) {
    platform::Stage* s = stage();
    if (!s) {
      Trace::warning(toString() + " there is no stage to wait on; the wait ends at once.");
      _finish();
      return;
    }
    std::weak_ptr<platform::EventDispatcher> weak = weak_from_this();
    _stageListener = s->subscribe(_stageEvent, [weak](platform::Event&) {
      if (auto self = weak.lock()) static_cast<WaitControl*>(self.get())->_finish();
    });
    return;
  }
  _finish();
}

// Timer, stage event and skip all end here, and `_done` makes sure that whichever comes first is
// the only one to complete the command.
void WaitControl::_finish() {
  if (_done) return;
  _done = true;
  _stageListener.reset();
  if (_timer) _timer->stop();
  _complete();
}

// Only the timer is halted. The stage subscription stays, so an event that arrives while the
// command is stopped still ends the wait.
void WaitControl::stop() {
  if (_timer) _timer->stop();
}

void WaitControl::resume() {
  // Restarts only a wait that was begun, is unfinished and is not running, so a stray resume does
  // not lengthen it. A 3 second wait stopped after 2 seconds waits another 3.
  if (_timer && !_done && called() && !_timer->running()) {
    _timer->reset();
    _timer->start();
  }
}

void WaitControl::destroy() {
  _stageListener.reset();
  _timerListener.reset();
  if (_timer) _timer->stop();
  _timer.reset();
  ProcessCommand::destroy();
}

// --- signal

void SignalControl::_steps() {
  if (auto type = XmlUtil::attribute(_sourceXML.node, "stageEvent")) {
    platform::Event e{std::string(*type), false, false};
    sendOnStage(stage(), e);
  }
  _complete();
}

// --- net

std::vector<std::pair<std::string, std::string>> NetControl::parseVars(std::string_view vars) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t start = 0;
  // `start` may equal the size, after a trailing comma or for empty input; the piece is then
  // empty, has no colon and is ignored.
  while (start <= vars.size()) {
    std::size_t comma = vars.find(',', start);
    std::string_view piece = vars.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    std::size_t colon = piece.find(':');
    if (colon != std::string_view::npos) {
      std::string name(piece.substr(0, colon));
      std::string_view rest = piece.substr(colon + 1);
      // The value ends at a second colon, so "a:1:2" gives a = 1. As a whole, "a:1,b:2,a:3,c"
      // gives a = 3, then b = 2.
      std::string value(rest.substr(0, rest.find(':')));
      auto it = std::find_if(out.begin(), out.end(), [&](const auto& kv) { return kv.first == name; });
      if (it != out.end()) it->second = std::move(value);
      else out.emplace_back(std::move(name), std::move(value));
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

bool NetControl::isPost(std::string_view method) {
  if (method.size() != 4) return false;
  const char* post = "POST";
  for (std::size_t i = 0; i < 4; ++i)
    if (std::toupper(static_cast<unsigned char>(method[i])) != post[i]) return false;
  return true;
}

bool NetControl::isWebAddress(std::string_view url) {
  auto startsWith = [&](std::string_view scheme) {
    if (url.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return true;
  };
  // The length tests refuse a bare scheme with nothing after it; what follows the scheme is not
  // examined.
  return (startsWith("http://") && url.size() > 7) || (startsWith("https://") && url.size() > 8);
}

void NetControl::_run() {
  pugi::xml_node node = _sourceXML.node;
  const std::string name = toString();
  if (auto open = XmlUtil::attribute(node, "openURL")) {
    std::string url(*open);
    if (!isWebAddress(url)) Trace::warning(name + " refused to open \"" + url + "\": not an http or https address.");
    else if (!platform::openInBrowser(url)) Trace::warning(name + " could not open \"" + url + "\".");
  }
  if (auto ping = XmlUtil::attribute(node, "pingURL")) {
    std::string url(*ping);
    platform::WebClient* web = webClient();
    if (!isWebAddress(url)) {
      Trace::warning(name + " refused to send to \"" + url + "\": not an http or https address.");
    } else if (!web) {
      Trace::warning(name + " could not send to \"" + url + "\": there is no web client.");
    } else {
      platform::FormFields fields = parseVars(XmlUtil::attributeText(node, "vars"));
      const bool post = isPost(XmlUtil::attributeText(node, "method"));
      // Captures copies and not the command, since `_complete()` below does not wait for the reply
      // and the command may be gone when it arrives.
      auto report = [name, url](const platform::WebReply& reply) {
        if (!reply.arrived()) Trace::warning(name + " request to \"" + url + "\" failed: " + reply.error + ".");
        else if (!reply.ok())
          Trace::warning(name + " request to \"" + url + "\" failed: status " + std::to_string(reply.status) + ".");
      };
      if (post) web->post(url, fields, report);
      else web->get(url, fields, report);
    }
  }
  _complete();
}

// --- debug

void DebugControl::_steps() {
  pugi::xml_node node = _sourceXML.node;
  core::IGameDebugger* console = gameDebug();
  if (console && XmlUtil::hasAttribute(node, "stats")) console->setStatsEnabled(XmlUtil::readFlag(node, "stats", false));
  if (console && XmlUtil::hasAttribute(node, "enabled")) console->setEnabled(XmlUtil::readFlag(node, "enabled", false));
  if (auto display = XmlUtil::attribute(node, "display")) {
    // Any other `display` text falls through to `echo` and completes.
    if (*display == "show" || *display == "hide" || *display == "toggle") {
      // The console is tested inside this branch, so the command holds its process even when there
      // is no console.
      if (console) {
        if (*display == "show") console->show();
        else if (*display == "hide") console->hide();
        else console->toggle();
      }
      // The command never completes: its process waits here until it is destroyed.
      return;
    }
  }
  if (auto echo = XmlUtil::attribute(node, "echo"))
    if (console) console->echo(std::string(*echo));
  _complete();
}

}  // namespace vintrel::control
