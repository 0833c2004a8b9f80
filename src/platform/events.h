#pragma once
// String-typed events and the dispatcher every display object and service derives from.
//
// Dispatch is synchronous. For objects in a tree (eventParent() non-null) an event goes through
// capture (root down to the parent), target, then bubble (parent up to the root) when it bubbles.
// Listeners on one object run in the order added (higher priority first). A listener added during
// a dispatch is not called in that dispatch; removal during a dispatch is safe; a dispatcher
// destroyed during a dispatch is never called again and its listener table lives until the
// dispatch unwinds.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vintrel::platform {

class EventDispatcher;

enum class EventPhase { None = 0, Capturing = 1, AtTarget = 2, Bubbling = 3 };

class Event {
 public:
  explicit Event(std::string type, bool bubbles = false, bool cancelable = false);
  Event(const Event&) = default;
  Event& operator=(const Event&) = default;
  virtual ~Event() = default;

  const std::string& type() const { return type_; }
  bool bubbles() const { return bubbles_; }
  bool cancelable() const { return cancelable_; }
  EventDispatcher* target() const { return target_; }
  EventDispatcher* currentTarget() const { return currentTarget_; }
  EventPhase eventPhase() const { return phase_; }

  // The rest of the current object's listeners still run; no further objects are visited.
  void stopPropagation() { propagationStopped_ = true; }
  // No further listener runs at all.
  void stopImmediatePropagation() {
    propagationStopped_ = true;
    immediateStopped_ = true;
  }
  bool propagationStopped() const { return propagationStopped_; }
  bool immediatePropagationStopped() const { return immediateStopped_; }
  void preventDefault() {
    if (cancelable_) defaultPrevented_ = true;
  }
  bool isDefaultPrevented() const { return defaultPrevented_; }

  // A fresh copy with the same payload and no dispatch state (used for re-dispatching).
  virtual std::unique_ptr<Event> clone() const { return std::make_unique<Event>(type_, bubbles_, cancelable_); }

  template <class T>
  T* as() { return dynamic_cast<T*>(this); }
  template <class T>
  const T* as() const { return dynamic_cast<const T*>(this); }

 private:
  friend class EventDispatcher;
  std::string type_;
  bool bubbles_;
  bool cancelable_;
  bool propagationStopped_ = false;
  bool immediateStopped_ = false;
  bool defaultPrevented_ = false;
  EventPhase phase_ = EventPhase::None;
  EventDispatcher* target_ = nullptr;
  EventDispatcher* currentTarget_ = nullptr;
};

using EventListener = std::function<void(Event&)>;
using ListenerId = std::uint64_t;

struct ListenerOptions {
  bool useCapture = false;
  int priority = 0;
  bool once = false;  // removed before its first call
  // When set, the listener is skipped and dropped once the owner has expired, so a listener that
  // captured a raw `this` is never called on a destroyed object.
  std::weak_ptr<const void> owner;
  bool hasOwner = false;
};

namespace detail {
struct ListenerEntry {
  ListenerId id;
  std::string type;
  EventListener fn;
  bool useCapture;
  int priority;
  bool once;
  bool removed = false;
  bool hasOwner = false;
  std::weak_ptr<const void> owner;
};
struct ListenerTable {
  std::vector<std::shared_ptr<ListenerEntry>> entries;
  bool alive = true;  // false once the dispatcher is destroyed
  void remove(ListenerId id);
};
}  // namespace detail

// Removes its listener when destroyed (or reset). Safe to outlive the dispatcher.
class Subscription {
 public:
  Subscription() = default;
  Subscription(std::weak_ptr<detail::ListenerTable> table, ListenerId id) : table_(std::move(table)), id_(id) {}
  Subscription(Subscription&& o) noexcept : table_(std::move(o.table_)), id_(o.id_) { o.id_ = 0; }
  Subscription& operator=(Subscription&& o) noexcept;
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { reset(); }
  void reset();
  ListenerId id() const { return id_; }
  bool active() const;

 private:
  std::weak_ptr<detail::ListenerTable> table_;
  ListenerId id_ = 0;
};

// A bag of subscriptions that an object keeps as a member: all are removed when it goes.
class SubscriptionSet {
 public:
  void add(Subscription s) { subs_.push_back(std::move(s)); }
  SubscriptionSet& operator+=(Subscription s) {
    add(std::move(s));
    return *this;
  }
  void clear() { subs_.clear(); }
  size_t size() const { return subs_.size(); }

 private:
  std::vector<Subscription> subs_;
};

class EventDispatcher : public std::enable_shared_from_this<EventDispatcher> {
 public:
  EventDispatcher();
  EventDispatcher(const EventDispatcher&) = delete;
  EventDispatcher& operator=(const EventDispatcher&) = delete;
  virtual ~EventDispatcher();

  ListenerId addEventListener(const std::string& type, EventListener fn, const ListenerOptions& options = {});
  // Shorthands.
  ListenerId on(const std::string& type, EventListener fn) { return addEventListener(type, std::move(fn)); }
  ListenerId once(const std::string& type, EventListener fn);
  // A listener that is removed when the returned subscription goes.
  [[nodiscard]] Subscription subscribe(const std::string& type, EventListener fn, const ListenerOptions& options = {});

  void removeEventListener(ListenerId id);
  void removeEventListeners(const std::string& type);
  void removeAllEventListeners();
  bool hasEventListener(const std::string& type) const;
  // True when this object or an ancestor has a listener for the type.
  bool willTrigger(const std::string& type) const;

  // Returns false when a cancelable event had its default prevented.
  bool dispatchEvent(Event& event);
  bool dispatchEvent(Event&& event) { return dispatchEvent(static_cast<Event&>(event)); }
  bool dispatchEvent(const std::string& type, bool bubbles = false) {
    Event e(type, bubbles);
    return dispatchEvent(e);
  }

  // The parent in the propagation path (display objects return their parent container).
  virtual EventDispatcher* eventParent() const { return nullptr; }

  // Made with the first listener; an object nobody listens to never allocates one.
  std::weak_ptr<detail::ListenerTable> listenerTable() const { return table_; }

  // Calls one listener of this object (used by broadcasts such as "enterFrame"); false when the
  // listener is gone.
  bool invokeListener(ListenerId id, Event& event);

 protected:
  // Told of every listener added (display objects enrol in the enter-frame broadcast).
  virtual void onListenerAdded(const std::string& type, ListenerId id) {}

 private:
  void invoke(Event& event, bool capturePhase);
  detail::ListenerTable& table();
  std::shared_ptr<detail::ListenerTable> table_;
};

}  // namespace vintrel::platform
