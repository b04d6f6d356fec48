#include "platform/Scheduler.h"

#include <algorithm>

#include "platform/Component.h"
#include "platform/Scene.h"

namespace platform {

namespace {

// Frame times are floats (0.02f is just under 0.02), so their sum may fall short of a
// wait by a few parts in 10^8: a tolerance of one part in a million absorbs it.
double SecondsTolerance(double seconds) { return 1e-6 * seconds + 1e-9; }

}  // namespace

Scheduler::~Scheduler() { DestroyAll(); }

void Scheduler::DestroyAll() {
  // Destroying a frame may release references; never resume anything from here.
  auto records = std::move(records_);
  records_.clear();
  freeSlots_.clear();
  live_ = 0;
  byOwner_.clear();
  timed_ = {};
  nextFrame_.clear();
  endOfFrame_.clear();
  for (auto& r : records)
    if (r && r->handle) r->handle.destroy();
}

Component* Scheduler::OwnerOf(std::uint64_t id) const {
  const Record* r = Find(id);
  return r ? r->owner : nullptr;
}

SequenceRef Scheduler::Start(Component& owner, Sequence seq) {
  if (!seq.Valid() || owner.IsDestroyed()) return {};  // frame freed by seq's destructor
  std::uint64_t slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    slot = records_.size();
    records_.emplace_back();
  }
  const std::uint64_t id = (nextId_++ << kSlotBits) | slot;
  auto rec = std::make_unique<Record>();
  rec->id = id;
  rec->handle = seq.Release();
  rec->owner = &owner;
  rec->handle.promise().scheduler = this;
  rec->handle.promise().id = id;
  records_[slot] = std::move(rec);
  ++live_;
  Owned& owned = byOwner_[&owner];
  owned.ids.push_back(id);
  ++owned.live;
  Resume(id);
  return SequenceRef(this, id);
}

void Scheduler::Resume(std::uint64_t id) {
  Record* r = Find(id);
  if (!r || r->cancelled) return;
  r->wait = Wait::None;
  ++r->executing;
  Sequence::Handle h = r->handle;
  h.resume();
  r = Find(id);  // the step may have finished or cancelled it
  if (!r) return;
  --r->executing;
  if (h.done() && h.promise().error) {
    const std::exception_ptr error = h.promise().error;
    Erase(id);  // the failed sequence is over; its waiters stay where they are
    std::rethrow_exception(error);
  }
  if (r->cancelled) {
    Erase(id);
  } else if (h.done()) {
    Finish(id);
  }
}

void Scheduler::Finish(std::uint64_t id) {
  Record* r = Find(id);
  std::vector<std::uint64_t> waiters = std::move(r->waiters);
  Erase(id);
  for (std::uint64_t w : waiters) {
    Record* wr = Find(w);
    if (wr && !wr->cancelled && wr->wait == Wait::Child) Resume(w);
  }
}

void Scheduler::Erase(std::uint64_t id) {
  if (!Find(id)) return;
  std::unique_ptr<Record> r = std::move(records_[id & kSlotMask]);
  freeSlots_.push_back(id & kSlotMask);
  --live_;
  auto ow = byOwner_.find(r->owner);
  if (ow != byOwner_.end()) {
    Owned& owned = ow->second;
    if (--owned.live == 0) {
      byOwner_.erase(ow);
    } else if (owned.ids.size() > 2 * owned.live + 16) {
      auto& v = owned.ids;
      v.erase(std::remove_if(v.begin(), v.end(), [this](std::uint64_t i) { return !Find(i); }), v.end());
    }
  }
  if (r->handle) r->handle.destroy();
}

void Scheduler::CancelOwnedBy(Component* owner) {
  auto ow = byOwner_.find(owner);
  if (ow == byOwner_.end()) return;
  const std::vector<std::uint64_t> ids = ow->second.ids;  // a copy: erasing sweeps the list
  for (std::uint64_t id : ids) {
    Record* r = Find(id);
    if (!r) continue;
    r->cancelled = true;
    if (r->executing == 0) Erase(id);
  }
}

void Scheduler::SetWait(std::uint64_t id, Wait w) {
  Record* r = Find(id);
  if (!r) return;
  r->wait = w;
  r->frame = scene_.FrameCount();
  r->startTime = scene_.Time();
  r->waitedInEndPhase = scene_.Phase() == FramePhase::EndOfFrame;
  r->order = nextOrder_++;
}

void Scheduler::WaitSeconds(std::uint64_t id, double seconds) {
  SetWait(id, Wait::Seconds);
  if (Record* r = Find(id)) {
    r->seconds = seconds;
    timed_.push({r->startTime + seconds - SecondsTolerance(seconds), r->order, id});
  }
}
void Scheduler::WaitNextFrame(std::uint64_t id) {
  SetWait(id, Wait::NextFrame);
  if (Record* r = Find(id)) nextFrame_.emplace_back(r->order, id);
}
void Scheduler::WaitEndOfFrame(std::uint64_t id) {
  SetWait(id, Wait::EndOfFrame);
  if (Record* r = Find(id)) endOfFrame_.emplace_back(r->order, id);
}
void Scheduler::WaitFor(std::uint64_t waiter, std::uint64_t child) {
  Record* c = Find(child);
  if (!c) return;
  c->waiters.push_back(waiter);
  SetWait(waiter, Wait::Child);
}

Scheduler::Record* Scheduler::Armed(std::uint64_t id, std::uint64_t order, Wait w) {
  Record* r = Find(id);
  return r && !r->cancelled && r->order == order && r->wait == w ? r : nullptr;
}

void Scheduler::ResumeDue(FramePhase phase) {
  const std::uint64_t frame = scene_.FrameCount();
  const double now = scene_.Time();
  std::vector<std::pair<std::uint64_t, std::uint64_t>> due;  // (order, id)
  // Keeps the entries of `list` still armed and not yet due; moves the due ones to `due`.
  const auto sweep = [&](std::vector<std::pair<std::uint64_t, std::uint64_t>>& list, Wait w, auto ready) {
    std::size_t kept = 0;
    for (const auto& entry : list) {
      Record* r = Armed(entry.second, entry.first, w);
      if (!r) continue;
      if (ready(*r))
        due.push_back(entry);
      else
        list[kept++] = entry;
    }
    list.resize(kept);
  };
  if (phase == FramePhase::Sequences) {
    sweep(nextFrame_, Wait::NextFrame, [&](const Record& r) { return r.frame < frame; });
    std::vector<Timed> later;  // due by the clock but armed this very frame
    while (!timed_.empty() && timed_.top().due <= now + 1e-9) {
      const Timed t = timed_.top();
      timed_.pop();
      Record* r = Armed(t.id, t.order, Wait::Seconds);
      if (!r) continue;
      if (r->frame < frame && now - r->startTime >= r->seconds - SecondsTolerance(r->seconds))
        due.emplace_back(t.order, t.id);
      else
        later.push_back(t);
    }
    for (const Timed& t : later) timed_.push(t);
  } else if (phase == FramePhase::EndOfFrame) {
    sweep(endOfFrame_, Wait::EndOfFrame, [&](const Record& r) { return r.frame < frame || !r.waitedInEndPhase; });
  }
  std::sort(due.begin(), due.end());
  for (auto& [order, id] : due) {
    Record* r = Find(id);
    // Still waiting the same wait (not cancelled, not re-armed by someone else).
    if (r && !r->cancelled && r->order == order) Resume(id);
  }
}

// --- awaitables ---

bool SequenceRef::Running() const { return scheduler_ && scheduler_->Running(id_); }

bool SequenceRef::await_suspend(Sequence::Handle waiter) const {
  // A step that destroyed its owner stops here, even if there is nothing to wait for.
  Scheduler* s = waiter.promise().scheduler;
  if (s && s->Cancelled(waiter.promise().id)) return true;
  if (!Running()) return false;
  scheduler_->WaitFor(waiter.promise().id, id_);
  return true;
}

bool Sequence::Awaiter::await_suspend(Sequence::Handle waiter) {
  Scheduler* s = waiter.promise().scheduler;
  Component* owner = s->OwnerOf(waiter.promise().id);
  if (!owner) return false;
  if (s->Cancelled(waiter.promise().id)) return true;  // ends at this await, child never started
  started = s->Start(*owner, std::move(child));
  // The child may have destroyed the owner in its first step: then stop here too.
  if (!started.Running()) return s->Cancelled(waiter.promise().id);
  s->WaitFor(waiter.promise().id, started.Id());
  return true;
}

void WaitSeconds::await_suspend(Sequence::Handle h) const {
  h.promise().scheduler->WaitSeconds(h.promise().id, seconds);
}
void NextFrame::await_suspend(Sequence::Handle h) const {
  h.promise().scheduler->WaitNextFrame(h.promise().id);
}
void EndOfFrame::await_suspend(Sequence::Handle h) const {
  h.promise().scheduler->WaitEndOfFrame(h.promise().id);
}

}  // namespace platform
