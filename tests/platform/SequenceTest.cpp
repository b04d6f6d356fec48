#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Scene.h"
#include "platform/SceneObject.h"

using namespace platform;

namespace {

constexpr float kDt = 0.25f;

struct Host : Component {};

// "frame:phase:tag" entries.
struct Log {
  Scene* scene;
  std::vector<std::string> entries;
  void Add(const std::string& tag) {
    const char* phase = "?";
    switch (scene->Phase()) {
      case FramePhase::Idle: phase = "idle"; break;
      case FramePhase::Tick: phase = "tick"; break;
      case FramePhase::Sequences: phase = "seq"; break;
      case FramePhase::LateTick: phase = "late"; break;
      case FramePhase::EndOfFrame: phase = "end"; break;
      default: phase = "other"; break;
    }
    entries.push_back(std::to_string(scene->FrameCount()) + ":" + phase + ":" + tag);
  }
};

Sequence Waits(Log& log) {
  log.Add("start");
  co_await NextFrame();
  log.Add("next");
  co_await EndOfFrame();
  log.Add("end1");
  co_await EndOfFrame();
  log.Add("end2");
  co_await WaitSeconds(0.5);
  log.Add("waited");
}

Sequence Child(Log& log, int frames) {
  log.Add("child-start");
  for (int i = 0; i < frames; ++i) co_await NextFrame();
  log.Add("child-done");
}

Sequence Parent(Log& log, int childFrames) {
  log.Add("parent-start");
  co_await Child(log, childFrames);
  log.Add("parent-after");
}

Sequence Forever(int& resumes) {
  for (;;) {
    co_await NextFrame();
    ++resumes;
  }
}

Sequence DestroysOwner(Scene& scene, SceneObject* owner, int& after) {
  co_await NextFrame();
  scene.Destroy(owner);
  ++after;  // the step goes on to its next wait
  co_await NextFrame();
  ++after;  // never reached
}

struct Tracker {
  static inline int alive = 0;
  Tracker() { ++alive; }
  Tracker(const Tracker&) { ++alive; }
  ~Tracker() { --alive; }
};

Sequence HoldsTracker(Tracker t) {
  (void)t;
  co_await WaitSeconds(100.0);
}

Sequence Appends(std::vector<int>& order, int id) {
  co_await NextFrame();
  order.push_back(id);
}

}  // namespace

TEST(SequenceTest, EachWaitResumesInItsPhase) {
  Scene scene;
  Log log{&scene, {}};
  auto* host = scene.CreateObject("h")->AddComponent<Host>();
  host->StartSequence(Waits(log));  // frame 0, before any frame ran
  ASSERT_EQ(log.entries.size(), 1u);  // first step ran before Start returned
  for (int i = 0; i < 6; ++i) scene.RunFrame(kDt);
  // NextFrame: frame 1's sequence phase. EndOfFrame awaited in the sequence phase:
  // frame 1's end phase; awaited again in an end phase: frame 2's end phase. Then
  // 0.5 s at 0.25 s a frame from t=0.5 (frame 2) resumes in frame 4.
  EXPECT_EQ((std::vector<std::string>{"0:idle:start", "1:seq:next", "1:end:end1", "2:end:end2",
                                      "4:seq:waited"}),
            log.entries);
}

TEST(SequenceTest, AwaitingAnotherResumesRightAfterItFinishes) {
  Scene scene;
  Log log{&scene, {}};
  auto* host = scene.CreateObject("h")->AddComponent<Host>();
  host->StartSequence(Parent(log, 2));
  for (int i = 0; i < 3; ++i) scene.RunFrame(kDt);
  EXPECT_EQ((std::vector<std::string>{"0:idle:parent-start", "0:idle:child-start", "2:seq:child-done",
                                      "2:seq:parent-after"}),
            log.entries);

  // A child that finishes in its first step does not suspend the parent.
  Log log2{&scene, {}};
  auto ref = host->StartSequence(Parent(log2, 0));
  EXPECT_FALSE(ref.Running());
  EXPECT_EQ(log2.entries.back(), std::to_string(scene.FrameCount()) + ":idle:parent-after");
}

TEST(SequenceTest, DestroyedOwnerNeverResumesAndFreesTheFrame) {
  Scene scene;
  SceneObject* obj = scene.CreateObject("h");
  auto* host = obj->AddComponent<Host>();
  int resumes = 0;
  host->StartSequence(Forever(resumes));
  host->StartSequence(HoldsTracker(Tracker{}));
  EXPECT_EQ(Tracker::alive, 1);
  scene.RunFrame(kDt);
  EXPECT_EQ(resumes, 1);
  scene.Destroy(obj);
  EXPECT_EQ(Tracker::alive, 0);  // frame destroyed with its owner
  EXPECT_EQ(scene.GetScheduler().Count(), 0u);
  for (int i = 0; i < 3; ++i) scene.RunFrame(kDt);
  EXPECT_EQ(resumes, 1);
}

TEST(SequenceTest, SequenceMayDestroyItsOwner) {
  Scene scene;
  SceneObject* obj = scene.CreateObject("h");
  auto* host = obj->AddComponent<Host>();
  int after = 0;
  host->StartSequence(DestroysOwner(scene, obj, after));
  for (int i = 0; i < 4; ++i) scene.RunFrame(kDt);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(scene.GetScheduler().Count(), 0u);
}

TEST(SequenceTest, DueSequencesResumeInTheOrderTheyStartedWaiting) {
  Scene scene;
  auto* a = scene.CreateObject("a")->AddComponent<Host>();
  auto* b = scene.CreateObject("b")->AddComponent<Host>();
  std::vector<int> order;
  b->StartSequence(Appends(order, 1));
  a->StartSequence(Appends(order, 2));
  b->StartSequence(Appends(order, 3));
  scene.RunFrame(kDt);
  EXPECT_EQ((std::vector<int>{1, 2, 3}), order);
}

TEST(SequenceTest, ChildOnAnotherOwnerOutlivesADestroyedParent) {
  Scene scene;
  Log log{&scene, {}};
  SceneObject* parentObj = scene.CreateObject("p");
  auto* parentHost = parentObj->AddComponent<Host>();
  auto* childHost = scene.CreateObject("c")->AddComponent<Host>();
  auto parentSeq = [](Log& l, Host* other) -> Sequence {
    co_await other->StartSequence(Child(l, 2));
    l.Add("parent-after");
  };
  parentHost->StartSequence(parentSeq(log, childHost));
  scene.RunFrame(kDt);
  scene.Destroy(parentObj);
  for (int i = 0; i < 3; ++i) scene.RunFrame(kDt);
  EXPECT_EQ(log.entries.back(), "2:seq:child-done");
}

TEST(SequenceTest, AnAwaitInAStepThatDestroyedTheOwnerEndsTheSequence) {
  // Whatever is awaited, the await is where a sequence whose owner is gone stops,
  // even when the awaited sequence is already done (so nothing suspends otherwise).
  Scene scene;
  SceneObject* obj = scene.CreateObject("h");
  auto* host = obj->AddComponent<Host>();
  int after = 0;
  auto destroyer = [](Scene& s, SceneObject* o) -> Sequence {
    s.Destroy(o);
    co_return;
  };
  auto parent = [](Sequence child, int& a) -> Sequence {
    co_await std::move(child);  // the child's only step destroys the owner
    ++a;
  };
  host->StartSequence(parent(destroyer(scene, obj), after));
  EXPECT_EQ(after, 0);
  EXPECT_EQ(scene.GetScheduler().Count(), 0u);

  SceneObject* obj2 = scene.CreateObject("h2");
  auto* host2 = obj2->AddComponent<Host>();
  auto* other = scene.CreateObject("o")->AddComponent<Host>();
  Log log{&scene, {}};
  const SequenceRef done = other->StartSequence(Child(log, 0));
  auto awaitsDone = [](Scene& s, SceneObject* o, SequenceRef ref, int& a) -> Sequence {
    s.Destroy(o);
    ++a;  // the step goes on to its next await
    co_await ref;
    ++a;
  };
  host2->StartSequence(awaitsDone(scene, obj2, done, after));
  EXPECT_EQ(after, 1);
  scene.RunFrame(kDt);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(scene.GetScheduler().Count(), 0u);
}

TEST(SequenceTest, WaitSecondsEndsOnTheFrameThatReachesItWhateverTheFloatFrameTime) {
  // Frame times are floats: 0.02f is a little under 0.02, yet 25 frames of it are half a
  // second for the game.
  struct Case {
    float dt;
    double seconds;
    std::uint64_t frame;  // the frame whose sequence phase resumes the wait
  } cases[] = {{0.02f, 0.5, 25}, {0.04f, 1.0, 25}, {1.0f / 60.0f, 0.5, 30}, {0.1f, 0.3, 3},
               {0.7f, 1.4, 2},   {1.0f / 144.0f, 2.0, 288}, {0.25f, 0.3, 2}};
  for (const Case& c : cases) {
    Scene scene;
    auto* host = scene.CreateObject("h")->AddComponent<Host>();
    std::uint64_t resumedAt = 0;
    auto waits = [](Scene& s, double seconds, std::uint64_t& at) -> Sequence {
      co_await WaitSeconds(seconds);
      at = s.FrameCount();
    };
    host->StartSequence(waits(scene, c.seconds, resumedAt));
    for (int i = 0; i < 400 && resumedAt == 0; ++i) scene.RunFrame(c.dt);
    EXPECT_EQ(resumedAt, c.frame) << "dt " << c.dt << ", " << c.seconds << " s";
  }
}

TEST(SequenceTest, WaitsStartedFromEachHookResumeInTheRightFrameAndPhase) {
  // A component starts a sequence from its tick or late tick in frame 2, or from an
  // end-of-frame sequence of frame 2; each wait kind is then resumed where it belongs.
  enum class From { Tick, Late, End };
  enum class Kind { Next, End, Seconds, NoTime };
  struct Starter : Component {
    From from = From::Tick;
    Kind kind = Kind::Next;
    Log* log = nullptr;
    static Sequence Wait(Log& l, Kind k) {
      if (k == Kind::Next) co_await NextFrame();
      if (k == Kind::End) co_await EndOfFrame();
      if (k == Kind::Seconds) co_await WaitSeconds(kDt);
      if (k == Kind::NoTime) co_await WaitSeconds(0.0);
      l.Add("resumed");
    }
    static Sequence AtEnd(Starter& s) {
      co_await EndOfFrame();
      s.StartSequence(Wait(*s.log, s.kind));
    }
    void Tick() override {
      if (GetScene().FrameCount() != 2) return;
      if (from == From::Tick) StartSequence(Wait(*log, kind));
      if (from == From::End) StartSequence(AtEnd(*this));
    }
    void LateTick() override {
      if (GetScene().FrameCount() == 2 && from == From::Late) StartSequence(Wait(*log, kind));
    }
  };
  struct Case {
    From from;
    Kind kind;
    const char* expected;
  } cases[] = {
      {From::Tick, Kind::Next, "3:seq:resumed"},    {From::Tick, Kind::End, "2:end:resumed"},
      {From::Tick, Kind::Seconds, "3:seq:resumed"}, {From::Late, Kind::Next, "3:seq:resumed"},
      {From::Late, Kind::End, "2:end:resumed"},     {From::End, Kind::Next, "3:seq:resumed"},
      {From::End, Kind::End, "3:end:resumed"},      {From::End, Kind::Seconds, "3:seq:resumed"},
      // A wait of no time is over by the clock at once, yet never in the frame it began.
      {From::Tick, Kind::NoTime, "3:seq:resumed"},  {From::End, Kind::NoTime, "3:seq:resumed"},
  };
  for (const Case& c : cases) {
    Scene scene;
    Log log{&scene, {}};
    auto* s = scene.CreateObject("s")->AddComponent<Starter>();
    s->from = c.from;
    s->kind = c.kind;
    s->log = &log;
    for (int i = 0; i < 5; ++i) scene.RunFrame(kDt);
    EXPECT_EQ(log.entries, std::vector<std::string>{c.expected})
        << static_cast<int>(c.from) << "/" << static_cast<int>(c.kind);
  }
}

TEST(SequenceTest, AnErrorInAStepEndsItsSequenceAndReachesWhoeverRanTheStep) {
  // A bad file met by a sequence must stop the game with its message, not abort it.
  Scene scene;
  auto* host = scene.CreateObject("h")->AddComponent<Host>();
  int after = 0;
  auto failsAt = [](int frames, int& a) -> Sequence {
    for (int i = 0; i < frames; ++i) co_await NextFrame();
    Tracker held;  // released when the failed frame is freed
    if (frames >= 0) throw std::runtime_error("stage.json: /cubes: expected an array");
    ++a;
  };
  auto parent = [](Sequence child, int& a) -> Sequence {
    co_await std::move(child);
    ++a;
  };
  const auto message = [](const std::function<void()>& run) -> std::string {
    try {
      run();
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "no error";
  };
  // In the first step: StartSequence itself throws, also through a parent's await.
  const std::string bad = "stage.json: /cubes: expected an array";
  EXPECT_EQ(message([&] { host->StartSequence(failsAt(0, after)); }), bad);
  EXPECT_EQ(message([&] { host->StartSequence(parent(failsAt(0, after), after)); }), bad);
  EXPECT_EQ(scene.GetScheduler().Count(), 0u);
  // In a later step: the frame that resumed it throws.
  host->StartSequence(failsAt(1, after));
  EXPECT_EQ(message([&] { scene.RunFrame(kDt); }), bad);
  EXPECT_EQ(scene.GetScheduler().Count(), 0u);
  host->StartSequence(parent(failsAt(1, after), after));
  EXPECT_EQ(message([&] { scene.RunFrame(kDt); }), bad);
  EXPECT_EQ(after, 0);
  EXPECT_EQ(Tracker::alive, 0);
  // The parent waited on the failed child, which never finished: it waits on, owned by
  // its component like any other, and goes with it.
  EXPECT_EQ(scene.GetScheduler().Count(), 1u);
  scene.Destroy(&host->Object());
  EXPECT_EQ(scene.GetScheduler().Count(), 0u);
}

TEST(SequenceTest, ManyTimedWaitsEachEndOnItsOwnFrameInTheOrderTheyBegan) {
  // Sequences waiting different times, armed out of order, some owners destroyed on the
  // way, and zero-second waits: each resumes on the first frame whose time reaches its
  // wait (never the frame it was armed in), in the order the waits began.
  Scene scene;
  struct Resumed {
    std::uint64_t frame;
    int tag;
  };
  std::vector<Resumed> resumed;
  auto waits = [](Scene& s, double seconds, int tag, std::vector<Resumed>& out) -> Sequence {
    co_await WaitSeconds(seconds);
    out.push_back({s.FrameCount(), tag});
  };
  const double seconds[] = {1.0, 0.25, 0.0, 0.75, 0.5, 0.25, 2.0, 0.0, 1.0, 0.5};
  std::vector<SceneObject*> owners;
  for (int i = 0; i < 10; ++i) {
    owners.push_back(scene.CreateObject("h" + std::to_string(i)));
    owners.back()->AddComponent<Host>()->StartSequence(waits(scene, seconds[i], i, resumed));
  }
  scene.Destroy(owners[3]);  // its 0.75 s wait never ends
  for (int i = 0; i < 12; ++i) scene.RunFrame(kDt);

  std::vector<std::pair<std::uint64_t, int>> got;
  for (const Resumed& r : resumed) got.emplace_back(r.frame, r.tag);
  // kDt is 0.25 s: a wait of w seconds ends on frame w / 0.25, and at the earliest on frame 1.
  const std::vector<std::pair<std::uint64_t, int>> expected = {
      {1, 1}, {1, 2}, {1, 5}, {1, 7}, {2, 4}, {2, 9}, {4, 0}, {4, 8}, {8, 6}};
  EXPECT_EQ(got, expected);
  EXPECT_EQ(scene.GetScheduler().Count(), 0u);
}

TEST(SequenceTest, AFinishedSequenceStaysFinishedWhenANewOneTakesItsPlace) {
  // Records are reused once a sequence is over: an old reference must never read the
  // newcomer as its own, nor a wait on it wait for the newcomer.
  Scene scene;
  Log log{&scene, {}};
  auto* host = scene.CreateObject("h")->AddComponent<Host>();
  SequenceRef first = host->StartSequence(Child(log, 1));
  EXPECT_TRUE(first.Running());
  scene.RunFrame(kDt);
  EXPECT_FALSE(first.Running());
  SequenceRef second = host->StartSequence(Child(log, 2));
  EXPECT_TRUE(second.Running());
  EXPECT_FALSE(first.Running());
  auto waitOn = [](Log& l, SequenceRef ref) -> Sequence {
    co_await ref;
    l.Add("after-first");
  };
  host->StartSequence(waitOn(log, first));  // over already: goes straight on
  EXPECT_EQ(log.entries.back(), "1:idle:after-first");
  for (int i = 0; i < 3; ++i) scene.RunFrame(kDt);
  EXPECT_FALSE(second.Running());
  EXPECT_EQ(scene.GetScheduler().Count(), 0u);
}
