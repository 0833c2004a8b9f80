/*
 * Runs callbacks once their time on the given clock has come, and builds a repeating,
 * event-sending timer on top. One map holds the entries by id and a second orders the ids by due
 * time; adding, cancelling and firing must keep the two in step. A phase repeatedly takes the
 * earliest eligible entry, updates both maps and then calls it. A timer object holds the shared
 * core weakly and registers a repeating entry that leads back to its fire().
 */
#include "platform/timer.h"

#include <cmath>
#include <exception>
#include <map>
#include <string>
#include <tuple>

#include "platform/trace.h"

namespace vintrel::platform {

namespace {
// NaN would break the ordering of the queue's keys, and a negative interval would move a repeating
// entry's due time backwards.
double sanitiseDelay(double ms) { return (std::isnan(ms) || ms < 0) ? 0.0 : ms; }
}  // namespace

struct TimerService::Core {
  explicit Core(Clock& c) : clock(c) {}

  struct Entry {
    double due;
    std::uint64_t seq;  // start order, for ties
    double interval;    // repeating when >= 0
    bool repeating;
    std::uint64_t notBeforeRun;  // first timers phase in which it may fire
    std::uint64_t firedRun = 0;  // the phase of the latest firing, and how often it fired there
    int firedInRun = 0;
    std::shared_ptr<std::function<void()>> fn;
  };
  using Key = std::tuple<double, std::uint64_t, TimerId>;  // due, seq, id

  Clock& clock;
  std::map<TimerId, Entry> entries;
  std::map<Key, TimerId> queue;
  TimerId nextId = 1;
  std::uint64_t nextSeq = 1;
  std::uint64_t runs = 0;  // timers phases started so far

  TimerId add(double delay, bool repeating, std::function<void()> fn) {
    delay = sanitiseDelay(delay);
    TimerId id = nextId++;
    // Since runDue() raises runs before any callback, runs + 1 is a later phase even from inside
    // one: an entry started during phase 5 waits for phase 6.
    Entry e{clock.nowMs() + delay, nextSeq++, delay, repeating, runs + 1, 0, 0,
            std::make_shared<std::function<void()>>(std::move(fn))};
    queue.emplace(Key{e.due, e.seq, id}, id);
    entries.emplace(id, std::move(e));
    return id;
  }

  bool cancel(TimerId id) {
    auto it = entries.find(id);
    if (it == entries.end()) return false;
    queue.erase(Key{it->second.due, it->second.seq, id});
    entries.erase(it);
    return true;
  }

  void runDue() {
    std::uint64_t run = ++runs;
    double now = clock.nowMs();
    for (;;) {
      // The earliest entry that may fire in this phase.
      TimerId id = 0;
      // The scan starts from the front after each callback, which may have changed the queue. Keys
      // sort by due time, so the first one later than now ends it.
      for (const auto& [key, qid] : queue) {
        if (std::get<0>(key) > now) break;
        if (entries.at(qid).notBeforeRun <= run) {
          id = qid;
          break;
        }
      }
      if (id == 0) return;
      Entry& e = entries.at(id);
      std::shared_ptr<std::function<void()>> fn = e.fn;  // kept while it runs, even if cancelled
      // Both maps are settled before the call, so a callback can cancel its own repeating entry; e
      // must not be used after that.
      queue.erase(Key{e.due, e.seq, id});
      if (e.repeating) {
        if (e.firedRun != run) {
          e.firedRun = run;
          e.firedInRun = 0;
        }
        ++e.firedInRun;
        e.due += e.interval;
        if (e.interval < 1) {
          // At 0 ms the due time never advances, so without this bar the loop would pick the entry
          // again without end.
          e.notBeforeRun = run + 1;
        } else if (e.firedInRun >= kMaxCatchUp && e.due <= now) {
          // Fallen far behind (a stall): drop the backlog and go on from now.
          e.due = now + e.interval;
          // For a 10 ms timer started at 0 and a phase at 1000, the 64th firing leaves 650 due,
          // which becomes 1010.
          e.notBeforeRun = run + 1;
        }
        queue.emplace(Key{e.due, e.seq, id}, id);
      } else {
        entries.erase(id);
      }
      try {
        if (*fn) (*fn)();
      } catch (const std::exception& ex) {
        Trace::error(std::string("Timer callback failed: ") + ex.what());
      } catch (...) {
        Trace::error("Timer callback failed: unknown exception");
      }
    }
  }
};

TimerService::TimerService(Clock& clock) : core_(std::make_shared<Core>(clock)) {}
TimerService::~TimerService() = default;

TimerId TimerService::callLater(double ms, std::function<void()> fn) { return core_->add(ms, false, std::move(fn)); }
TimerId TimerService::callEvery(double ms, std::function<void()> fn) { return core_->add(ms, true, std::move(fn)); }
bool TimerService::cancel(TimerId id) { return core_->cancel(id); }
bool TimerService::scheduled(TimerId id) const { return core_->entries.count(id) != 0; }
std::size_t TimerService::size() const { return core_->entries.size(); }
void TimerService::runDue() {
  auto keep = core_;  // the service may be destroyed by a callback
  keep->runDue();
}
Clock& TimerService::clock() const { return core_->clock; }
double TimerService::nowMs() const { return core_->clock.nowMs(); }

// ---------------------------------------------------------------- Timer

Timer::Timer(TimerService& service, double delayMs, int repeatCount)
    : core_(service.core_), delay_(sanitiseDelay(delayMs)), repeatCount_(repeatCount < 0 ? 0 : repeatCount) {}

Timer::~Timer() {
  *alive_ = false;
  stop();
}

void Timer::start() {
  if (id_ != 0) return;
  auto core = core_.lock();
  if (!core) {
    Trace::warning("Timer started after its timer service has gone; it will not fire");
    return;
  }
  // The lambda holds a bare this, which is why the destructor has to cancel the entry.
  id_ = core->add(delay_, true, [this] { fire(); });
}

void Timer::stop() {
  if (id_ == 0) return;
  if (auto core = core_.lock()) core->cancel(id_);
  id_ = 0;
}

void Timer::reset() {
  stop();
  count_ = 0;
}

void Timer::setDelay(double ms) {
  delay_ = sanitiseDelay(ms);
  if (id_ != 0) {
    stop();
    start();
  }
}

void Timer::fire() {
  // This copy keeps the flag readable after a listener has destroyed the timer.
  std::shared_ptr<bool> alive = alive_;
  ++count_;
  bool last = repeatCount_ > 0 && count_ >= repeatCount_;
  // Stopping first clears id_, so a listener's start() on the last tick registers a new entry
  // instead of returning early.
  if (last) stop();
  Event tick(TimerEvent::TIMER);
  dispatchEvent(tick);
  if (!*alive || !last) return;
  // A listener may have restarted it; the completion belongs to the run that ended.
  Event done(TimerEvent::TIMER_COMPLETE);
  dispatchEvent(done);
}

}  // namespace vintrel::platform
