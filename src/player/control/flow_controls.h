#pragma once
// The commands that shape how scripts run: skip, process, scriptParse, scriptCall, method, wait,
// signal, net and debug. Flags read "1" and "true" as true; an absent or empty flag takes its
// default; any other text is false.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/events.h"
#include "platform/markup.h"
#include "player/control/command.h"

namespace vintrel::platform {
class Timer;
}
namespace vintrel::model {
class Action;
}

namespace vintrel::control {

// `skip`: with child nodes, a block of copies of them followed by a closing element (a `skip`
// with `_end` "1") is stacked in front of the queue, the skip button is enabled and
// "vintrelSequenceStart" is sent on the stage; a closing element disables the button and sends
// "vintrelSequenceEnd". Completes at once; skipped, it does the same.
class SkipControl final : public ProcessCommand {
 public:
  static constexpr const char* END = "_end";

  void parse(const platform::XmlRef& element) override;
  bool breakPoint() const override { return _breakPoint; }
  void skip() override { _steps(); }
  std::string toString() const override { return "[SkipControl]"; }

 protected:
  void _run() override { _steps(); }

 private:
  void _steps();
  bool _breakPoint = false;
};

// `process`: at parse, an action whose script holds copies of the element's children and whose
// lines are the owning process's lines; when run, a new process for it (a branch, the trunk with
// `trunk`, an orphan with `orphan`). Completes at once; skipped, the new process is started and
// skipped at once.
class ProcessControl final : public ProcessCommand {
 public:
  void parse(const platform::XmlRef& element) override;
  void skip() override { _start(true); }
  void destroy() override;
  std::string toString() const override { return "[ProcessControl]"; }

  const std::shared_ptr<model::Action>& action() const { return _action; }

 protected:
  void _run() override { _start(false); }

 private:
  void _start(bool skipIt);
  std::shared_ptr<model::Action> _action;
  bool _trunk = false;
  bool _orphan = false;
};

// `scriptParse`: the element's text content (text and character data only) with its "%*...*%"
// fields filled by the logic language - each value escaped for markup - is read as the content
// of a `script` element and stacked in front of the queue; "invalid parse expression." when it
// does not read. Completes at once; skipped, it does the same.
class ScriptParseControl final : public ProcessCommand {
 public:
  void skip() override { _steps(); }
  std::string toString() const override { return "[ScriptParseControl]"; }

  // The template with its fields filled, each value escaped (values are not scanned again).
  static std::string fillFields(std::string_view text);

 protected:
  void _run() override { _steps(); }

 private:
  void _steps();
};

// `scriptCall`: the global script `global`, then the current room's script `room`, each with
// this element's attributes as arguments ("@" + name replaced by the escaped value), stacked in
// front of the queue (so the room script runs first). "[ScriptControl] invalid script
// reference." for an id that names no script. Completes at once; skipped, it does the same.
class ScriptControl final : public ProcessCommand {
 public:
  void skip() override { _steps(); }
  std::string toString() const override { return "[ScriptControl]"; }

 protected:
  void _run() override { _steps(); }

 private:
  void _steps();
};

// `method`: the first of `call`, `define` and `clear` decides. call: the stored method with the
// element's attributes as arguments runs through the controller as a branch (or, with `branch`
// "0", as the trunk); define: the element itself is stored under the id (renamed `script`);
// clear: the method is forgotten. Completes at once; skipped, it does the same.
class MethodControl final : public ProcessCommand {
 public:
  void skip() override { _steps(); }
  std::string toString() const override { return "[MethodControl]"; }

 protected:
  void _run() override { _steps(); }

 private:
  void _steps();
};

// `wait`: `seconds` read as an integer (the leading integer of the text; negative counts as 0)
// waits that long on a one-shot timer, which never completes inside its own call; otherwise
// `stageEvent` waits for the first event of that type on the stage (also bubbling up to it);
// otherwise it completes at once. Skipped queued: nothing; skipped active: completes at once.
// stop() halts the timer, resume() starts it again with the full delay.
class WaitControl final : public ProcessCommand {
 public:
  void parse(const platform::XmlRef& element) override;
  void stop() override;
  void resume() override;
  void destroy() override;
  std::string toString() const override { return "[WaitControl]"; }

  // The delay in milliseconds; negative when the command does not wait on a timer.
  double delayMs() const { return _delayMs; }
  const std::string& stageEvent() const { return _stageEvent; }
  bool hasStageEvent() const { return _hasStageEvent; }

 protected:
  void _run() override;
  void _skipAfterCall() override { _finish(); }

 private:
  void _finish();

  double _delayMs = -1;
  bool _hasStageEvent = false;
  std::string _stageEvent;
  bool _done = false;
  std::shared_ptr<platform::Timer> _timer;
  platform::Subscription _timerListener;
  platform::Subscription _stageListener;
};

// `signal`: a plain event of type `stageEvent` (not bubbling, not cancelable) on the stage.
// Completes at once; skipped, it does the same.
class SignalControl final : public ProcessCommand {
 public:
  void skip() override { _steps(); }
  std::string toString() const override { return "[SignalControl]"; }

 protected:
  void _run() override { _steps(); }

 private:
  void _steps();
};

// `net`: opens `openURL` in the system browser, then sends the `vars` to `pingURL` (GET with them
// in the query, POST as the form body) through the platform's web client, which times requests
// out. Only http and https addresses are used; anything refused or failed gets a trace line.
// Completes at once; skipped, it does nothing.
class NetControl final : public ProcessCommand {
 public:
  std::string toString() const override { return "[NetControl]"; }

  // name:value pieces separated by ","; a later piece of the same name replaces the value (the
  // name keeps its first place); pieces without ":" are ignored.
  static std::vector<std::pair<std::string, std::string>> parseVars(std::string_view vars);
  // "POST" (any case) is POST; everything else is GET.
  static bool isPost(std::string_view method);
  // An absolute http or https address (the scheme in any case).
  static bool isWebAddress(std::string_view url);

 protected:
  void _run() override;
};

// `debug`: `stats` and `enabled` (when present) to the console; then `display` "show", "hide" or
// "toggle" does that and the command never completes; otherwise `echo` (when present) is printed
// and it completes. Skipped, it does the same.
class DebugControl final : public ProcessCommand {
 public:
  void skip() override { _steps(); }
  std::string toString() const override { return "[DebugControl]"; }

 protected:
  void _run() override { _steps(); }

 private:
  void _steps();
};

}  // namespace vintrel::control
