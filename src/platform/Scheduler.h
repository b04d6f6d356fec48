// Runs sequences: owns their frames, resumes them in the phase their wait names, in
// the order they started waiting, and destroys them (never resuming) with their owner.
#pragma once

#include <cstdint>
#include <memory>
#include <queue>
#include <unordered_map>
#include <vector>

#include "platform/Sequence.h"

namespace platform {

class Scene;
class Component;
enum class FramePhase;

class Scheduler {
 public:
  explicit Scheduler(Scene& scene) : scene_(scene) {}
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Runs the first step at once; the returned reference reads as finished if the
  // sequence ended in it (or if the owner is already destroyed). An exception that
  // escapes a step ends that sequence and is rethrown to the caller of Start or ResumeDue.
  SequenceRef Start(Component& owner, Sequence seq);
  // Resumes every sequence due in this phase (FramePhase::Sequences or EndOfFrame).
  void ResumeDue(FramePhase phase);
  // Destroys every sequence the component owns; one that is running right now is
  // destroyed as soon as it next suspends.
  void CancelOwnedBy(Component* owner);
  void DestroyAll();

  bool Running(std::uint64_t id) const { return Find(id) != nullptr; }
  // Its owner was destroyed while it ran: its next await ends it.
  bool Cancelled(std::uint64_t id) const {
    const Record* r = Find(id);
    return r && r->cancelled;
  }
  std::size_t Count() const { return live_; }

  // Used by the awaitables.
  void WaitSeconds(std::uint64_t id, double seconds);
  void WaitNextFrame(std::uint64_t id);
  void WaitEndOfFrame(std::uint64_t id);
  void WaitFor(std::uint64_t waiter, std::uint64_t child);
  Component* OwnerOf(std::uint64_t id) const;

 private:
  enum class Wait { None, Seconds, NextFrame, EndOfFrame, Child };
  struct Record {
    std::uint64_t id = 0;
    Sequence::Handle handle;
    Component* owner = nullptr;
    Wait wait = Wait::None;
    double startTime = 0.0;
    double seconds = 0.0;
    std::uint64_t frame = 0;
    bool waitedInEndPhase = false;
    std::uint64_t order = 0;
    std::vector<std::uint64_t> waiters;
    bool cancelled = false;
    int executing = 0;
  };
  Record* Find(std::uint64_t id) const {
    const std::uint64_t slot = id & kSlotMask;
    Record* r = slot < records_.size() ? records_[slot].get() : nullptr;
    return r && r->id == id ? r : nullptr;
  }
  void Resume(std::uint64_t id);
  void Finish(std::uint64_t id);
  void Erase(std::uint64_t id);
  void SetWait(std::uint64_t id, Wait w);
  // Whether the record is still in the wait it was armed with under `order`.
  Record* Armed(std::uint64_t id, std::uint64_t order, Wait w);

  Scene& scene_;
  // Records by slot: an id is its slot in the low bits and a serial above them, so finding
  // one (several times a resume) is an index and a compare, and a stale id finds nothing.
  static constexpr int kSlotBits = 24;
  static constexpr std::uint64_t kSlotMask = (std::uint64_t{1} << kSlotBits) - 1;
  std::vector<std::unique_ptr<Record>> records_;
  std::vector<std::uint64_t> freeSlots_;
  std::size_t live_ = 0;
  // Each owner's sequences in the order they started. A finished one is left in `ids`
  // and swept out once they are mostly finished, so an owner of thousands (one per falling
  // cube) does not pay a search of all of them at every finish.
  struct Owned {
    std::vector<std::uint64_t> ids;
    std::size_t live = 0;
  };
  std::unordered_map<Component*, Owned> byOwner_;
  // The waits by kind, so a frame looks only at what may be due: thousands of sequences
  // waiting seconds cost nothing until their time comes. An entry is (order, id) as
  // armed; one whose record has since been re-armed, cancelled or finished is dropped.
  struct Timed {
    double due;  // scene time from which the wait may be over
    std::uint64_t order, id;
    bool operator>(const Timed& o) const { return due > o.due; }
  };
  std::priority_queue<Timed, std::vector<Timed>, std::greater<Timed>> timed_;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> nextFrame_, endOfFrame_;
  std::uint64_t nextId_ = 1;
  std::uint64_t nextOrder_ = 1;
};

}  // namespace platform
