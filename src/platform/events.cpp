/*
 * Stores listeners in a per-object table made on demand and delivers events through it, either
 * along a parent chain or to a single listener. Subscriptions hold the table weakly and a running
 * dispatch holds it strongly, so its alive flag can still be read after the object is gone.
 * Removal works on two levels: the entry leaves the table, and its removed flag tells snapshots
 * already taken to skip it. dispatchEvent fixes the path first, then calls invoke along it.
 */
#include "platform/events.h"

#include <algorithm>

namespace vintrel::platform {

namespace {
// Shared by all dispatchers, so an id is not reused by another object; it starts at 1 because 0
// marks an empty Subscription.
ListenerId g_nextListenerId = 1;
}

Event::Event(std::string type, bool bubbles, bool cancelable)
    : type_(std::move(type)), bubbles_(bubbles), cancelable_(cancelable) {}

void detail::ListenerTable::remove(ListenerId id) {
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if ((*it)->id == id) {
      (*it)->removed = true;
      entries.erase(it);
      return;
    }
  }
}

Subscription& Subscription::operator=(Subscription&& o) noexcept {
  if (this != &o) {
    // The listener held so far is removed before the new one is taken over; without the self check
    // above, this would drop the very listener being assigned.
    reset();
    table_ = std::move(o.table_);
    id_ = o.id_;
    o.id_ = 0;
  }
  return *this;
}

void Subscription::reset() {
  if (id_ != 0) {
    // The lock fails once the dispatcher and any running dispatch have let go of the table, and
    // then there is nothing to remove.
    if (auto t = table_.lock()) t->remove(id_);
  }
  id_ = 0;
  table_.reset();
}

bool Subscription::active() const {
  auto t = table_.lock();
  if (!t || id_ == 0) return false;
  for (const auto& e : t->entries)
    if (e->id == id_) return true;
  return false;
}

EventDispatcher::EventDispatcher() = default;

EventDispatcher::~EventDispatcher() {
  if (!table_) return;
  // A dispatch further up the call stack may still hold this table and reads the flag before it
  // touches the object again.
  table_->alive = false;
  for (auto& e : table_->entries) e->removed = true;
  table_->entries.clear();
}

detail::ListenerTable& EventDispatcher::table() {
  if (!table_) table_ = std::make_shared<detail::ListenerTable>();
  return *table_;
}

ListenerId EventDispatcher::addEventListener(const std::string& type, EventListener fn, const ListenerOptions& options) {
  auto entry = std::make_shared<detail::ListenerEntry>();
  entry->id = g_nextListenerId++;
  entry->type = type;
  entry->fn = std::move(fn);
  entry->useCapture = options.useCapture;
  entry->priority = options.priority;
  entry->once = options.once;
  // A live owner turns the check on by itself. The explicit flag covers an owner that has already
  // expired, which would otherwise look like none.
  entry->hasOwner = options.hasOwner || !options.owner.expired();
  entry->owner = options.owner;
  auto& v = table().entries;
  // Keep order of addition within one priority; higher priorities first.
  auto pos = std::find_if(v.begin(), v.end(), [&](const auto& e) { return e->priority < entry->priority; });
  // With priorities 5, 0, 0 in place, a new 3 lands at index 1 and a new 0 at the end.
  v.insert(pos, entry);
  // Called after the insertion, so an override can already find the listener by its id.
  onListenerAdded(type, entry->id);
  return entry->id;
}

ListenerId EventDispatcher::once(const std::string& type, EventListener fn) {
  ListenerOptions o;
  o.once = true;
  return addEventListener(type, std::move(fn), o);
}

Subscription EventDispatcher::subscribe(const std::string& type, EventListener fn, const ListenerOptions& options) {
  ListenerId id = addEventListener(type, std::move(fn), options);
  return Subscription(table_, id);
}

void EventDispatcher::removeEventListener(ListenerId id) {
  if (table_) table_->remove(id);
}

void EventDispatcher::removeEventListeners(const std::string& type) {
  if (!table_) return;
  auto& v = table_->entries;
  // Marking comes before erasing, since snapshots keep their own references to these entries.
  for (auto& e : v)
    if (e->type == type) e->removed = true;
  v.erase(std::remove_if(v.begin(), v.end(), [&](const auto& e) { return e->type == type; }), v.end());
}

void EventDispatcher::removeAllEventListeners() {
  if (!table_) return;
  for (auto& e : table_->entries) e->removed = true;
  table_->entries.clear();
}

bool EventDispatcher::hasEventListener(const std::string& type) const {
  if (!table_) return false;
  for (const auto& e : table_->entries)
    if (e->type == type && !e->removed) return true;
  return false;
}

bool EventDispatcher::willTrigger(const std::string& type) const {
  for (const EventDispatcher* d = this; d; d = d->eventParent())
    if (d->hasEventListener(type)) return true;
  return false;
}

void EventDispatcher::invoke(Event& event, bool capturePhase) {
  // Snapshot: listeners added from here on are not called in this dispatch.
  std::shared_ptr<detail::ListenerTable> table = table_;
  if (!table) return;
  std::vector<std::shared_ptr<detail::ListenerEntry>> snapshot;
  for (const auto& e : table->entries)
    if (e->type == event.type() && e->useCapture == capturePhase) snapshot.push_back(e);
  for (auto& e : snapshot) {
    // The local table pointer keeps this check valid when the previous listener destroyed the
    // dispatcher.
    if (!table->alive || event.immediateStopped_) break;
    if (e->removed) continue;
    if (e->hasOwner && e->owner.expired()) {
      table->remove(e->id);
      continue;
    }
    // Removing before the call keeps a nested dispatch of the same type from running a one-time
    // listener again.
    if (e->once) table->remove(e->id);
    EventListener fn = e->fn;  // the entry may be dropped inside the call
    // Set before every call, because a listener may send the same event through another object.
    event.currentTarget_ = this;
    fn(event);
  }
}

bool EventDispatcher::invokeListener(ListenerId id, Event& event) {
  std::shared_ptr<detail::ListenerTable> table = table_;
  if (!table) return false;
  std::shared_ptr<detail::ListenerEntry> entry;
  for (const auto& e : table->entries)
    if (e->id == id) entry = e;
  if (!entry || entry->removed || !table->alive) return false;
  if (entry->hasOwner && entry->owner.expired()) {
    table->remove(id);
    return false;
  }
  if (entry->once) table->remove(id);
  EventListener fn = entry->fn;
  event.target_ = this;
  event.currentTarget_ = this;
  event.phase_ = EventPhase::AtTarget;
  fn(event);
  return true;
}

bool EventDispatcher::dispatchEvent(Event& event) {
  // Keep every object on the path alive until the dispatch unwinds.
  std::vector<std::shared_ptr<EventDispatcher>> keep;
  std::vector<EventDispatcher*> ancestors;
  // The path is fixed here, so moving an object to another parent inside a listener does not
  // change who is visited.
  for (EventDispatcher* p = eventParent(); p; p = p->eventParent()) ancestors.push_back(p);
  if (auto self = weak_from_this().lock()) keep.push_back(std::move(self));
  for (auto* a : ancestors)
    if (auto s = a->weak_from_this().lock()) keep.push_back(std::move(s));
  // Every object on the path gets a table, so a destruction during the dispatch can be seen. The
  // target's own may stay absent: then none of its listeners can run, and nothing can end it.
  std::vector<std::shared_ptr<detail::ListenerTable>> tables;
  // Index 0 is the target, so ancestors[i] pairs with tables[i + 1] in both loops below.
  tables.push_back(table_);
  for (auto* a : ancestors) {
    a->table();
    tables.push_back(a->table_);
  }

  event.target_ = this;
  event.propagationStopped_ = false;
  event.immediateStopped_ = false;

  // Capture: root down to the parent.
  event.phase_ = EventPhase::Capturing;
  // The test runs before the decrement: three ancestors are visited as 2, 1, 0, and the unsigned
  // index is not used after it wraps.
  for (size_t i = ancestors.size(); i-- > 0;) {
    if (event.propagationStopped_) break;
    if (!tables[i + 1]->alive) continue;
    ancestors[i]->invoke(event, true);
  }
  // Target.
  if (!event.propagationStopped_ && tables[0] && tables[0]->alive) {
    event.phase_ = EventPhase::AtTarget;
    // Passing false means that capture listeners registered on the target itself do not run.
    invoke(event, false);
  }
  // Bubble: parent up to the root.
  if (event.bubbles_) {
    event.phase_ = EventPhase::Bubbling;
    for (size_t i = 0; i < ancestors.size(); ++i) {
      if (event.propagationStopped_) break;
      // A destroyed ancestor ends the climb, whereas the capture loop only skips it.
      if (!tables[i + 1]->alive) break;
      ancestors[i]->invoke(event, false);
    }
  }
  event.phase_ = EventPhase::None;
  event.currentTarget_ = nullptr;
  return !event.defaultPrevented_;
}

}  // namespace vintrel::platform
