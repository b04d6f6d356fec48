// Sequences: resumable routines (C++20 coroutines) run by the scene's scheduler on
// behalf of a component. Write one as a function returning Sequence that uses
// co_await WaitSeconds(s), NextFrame(), EndOfFrame(), or another Sequence.
#pragma once

#include <cstdint>
#include <exception>
#include <utility>

#include "platform/Coroutine.h"

namespace platform {

class Scheduler;
class Component;

class Sequence {
 public:
  struct promise_type {
    Scheduler* scheduler = nullptr;
    std::uint64_t id = 0;  // record in the scheduler, 0 until started

    Sequence get_return_object() {
      return Sequence(coro::coroutine_handle<promise_type>::from_promise(*this));
    }
    // Lazy: nothing runs until the sequence is started on an owner.
    coro::suspend_always initial_suspend() noexcept { return {}; }
    // The scheduler sees done() after resume returns and frees the frame itself.
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    // Kept for the scheduler, which rethrows it to whoever resumed the sequence, so a
    // content error met in a sequence stops the game with its message, not an abort.
    void unhandled_exception() { error = std::current_exception(); }
    std::exception_ptr error;
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : handle_(h) {}
  Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() {
    if (handle_) handle_.destroy();
  }
  bool Valid() const { return static_cast<bool>(handle_); }
  Handle Release() { return std::exchange(handle_, {}); }

  // Awaiting an unstarted Sequence starts it on the awaiting sequence's owner and
  // resumes when it has finished (at once when it finishes in its first step).
  struct Awaiter;
  Awaiter operator co_await() &&;

 private:
  Handle handle_;
};

// A started sequence, as seen from outside: await it, ask whether it finished.
class SequenceRef {
 public:
  SequenceRef() = default;
  SequenceRef(Scheduler* s, std::uint64_t id) : scheduler_(s), id_(id) {}
  bool Running() const;
  std::uint64_t Id() const { return id_; }

  // Always asks await_suspend, which goes straight on when there is nothing to wait for.
  bool await_ready() const { return false; }
  bool await_suspend(Sequence::Handle waiter) const;
  void await_resume() const {}

 private:
  Scheduler* scheduler_ = nullptr;
  std::uint64_t id_ = 0;
};

struct Sequence::Awaiter {
  Sequence child;
  SequenceRef started;
  bool await_ready() { return false; }
  bool await_suspend(Sequence::Handle waiter);  // false: child already done, go on
  void await_resume() {}
};

inline Sequence::Awaiter Sequence::operator co_await() && { return Awaiter{std::move(*this), {}}; }

struct WaitSeconds {
  explicit WaitSeconds(double s) : seconds(s) {}
  double seconds;
  bool await_ready() const { return false; }
  void await_suspend(Sequence::Handle h) const;
  void await_resume() const {}
};

struct NextFrame {
  bool await_ready() const { return false; }
  void await_suspend(Sequence::Handle h) const;
  void await_resume() const {}
};

struct EndOfFrame {
  bool await_ready() const { return false; }
  void await_suspend(Sequence::Handle h) const;
  void await_resume() const {}
};

}  // namespace platform
