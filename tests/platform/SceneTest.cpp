/*
 * Exercises the scene graph and its components by building small scenes, changing them and reading
 * back what the scene then reports. The first group of tests covers objects: references after
 * destruction, parenting and world poses, child order, activity and layers. The second covers
 * components, with small probe types that count or log their hooks so that order across frames can
 * be compared with a written list. The last checks that state belongs to one scene. A thread
 * through many tests is timing: destroying takes effect on lookups and references at once, while
 * the memory goes when the next frame is run.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiRegistry.h"

using namespace platform;

namespace {

// Counts every hook it receives, and logs the frame hooks as "tag:hook" once a log is set. The log
// may stay null, for tests that need just the counts; OnCreate has run before a caller can set the
// log outside a batch, so creation is counted but not logged.
struct Counter : Component {
  int created = 0, firstFrames = 0, ticks = 0, lates = 0, destroyed = 0;
  std::vector<std::string>* log = nullptr;
  std::string tag;
  void OnCreate() override { ++created; }
  void OnFirstFrame() override {
    ++firstFrames;
    if (log) log->push_back(tag + ":first");
  }
  void Tick() override {
    ++ticks;
    if (log) log->push_back(tag + ":tick");
  }
  void LateTick() override {
    ++lates;
    if (log) log->push_back(tag + ":late");
  }
  void OnDestroyed() override { ++destroyed; }
};

struct Plain : Component {};

// Adding this to an object must bring a Plain along with it, unless the object already has one.
struct Needy : Component {
  using RequiredComponents = Requires<Plain>;
};

// A component found by a base class of its own, or by a second base it has beside
// Component (then the found pointer is not the component's own address).
struct Shape : Component {
  int sides = 0;
};
struct Square : Shape {};
// Has no tie to Component, so finding one from a component means converting across to another
// base. The virtual destructor makes the type polymorphic.
struct Tagged {
  virtual ~Tagged() = default;
  std::string tag;
};
// Tagged is the second base, so its part lies behind the Plain part and a correct lookup must
// shift the pointer.
struct TaggedPlain : Plain, Tagged {};

// Tells a shared log of each move of its object's own placement.
struct MoveWatcher : Component {
  // Must be set before the object is first moved: the hook writes to it without a null check.
  std::vector<std::string>* log = nullptr;
  std::string tag;
  void OnOwnTransformChanged() override { log->push_back(tag); }
};
// Inherits the hook without overriding it again, to show that a watcher is recognised through its
// base class too.
struct DerivedWatcher : MoveWatcher {};

constexpr float kDt = 1.0f / 60.0f;

}  // namespace

TEST(SceneObjectTest, DestroyedReferencesReadAbsentAndSubtreeGoesWithThem) {
  Scene scene;
  SceneObject* root = scene.CreateObject("root");
  SceneObject* child = scene.CreateObject("child", root);
  SceneObject* grandchild = scene.CreateObject("grandchild", child);
  auto* comp = grandchild->AddComponent<Counter>();
  Ref<SceneObject> rChild(child), rGrand(grandchild), rRoot(root);
  Ref<Counter> rComp(comp);

  // One call on the middle of the chain: the child, the grandchild below it and the grandchild's
  // component must all read absent before any frame has run, while the root stays.
  scene.Destroy(child);
  EXPECT_TRUE(rRoot);
  EXPECT_FALSE(rChild);
  EXPECT_FALSE(rGrand);
  EXPECT_FALSE(rComp);
  EXPECT_EQ(comp->destroyed, 1);  // memory still valid until the frame ends
  EXPECT_EQ(root->ChildCount(), 0u);
  EXPECT_EQ(scene.FindByName("grandchild"), nullptr);
  scene.RunFrame(kDt);
  EXPECT_EQ(scene.Objects().size(), 1u);
  EXPECT_FALSE(rGrand);
}

TEST(SceneObjectTest, ReferencesOutlivingTheSceneReadAbsent) {
  Ref<SceneObject> rObject;
  Ref<Counter> rComp;
  {
    // The inner block ends the scene while both references live on, so reading them afterwards
    // must not depend on memory the scene owned.
    Scene scene;
    SceneObject* o = scene.CreateObject("kept");
    rObject = o;
    rComp = o->AddComponent<Counter>();
    ASSERT_TRUE(rObject && rComp);
  }
  EXPECT_FALSE(rObject);
  EXPECT_FALSE(rComp);
  EXPECT_EQ(rComp.get(), nullptr);
}

TEST(SceneObjectTest, ReparentKeepsWorldOrLocalPlacement) {
  Scene scene;
  SceneObject* a = scene.CreateObject("a");
  a->SetLocalPosition({10, 0, 0});
  a->SetLocalRotation(math::Euler(0, 90, 0));
  a->SetLocalScale(Vec3(2.0f));
  SceneObject* b = scene.CreateObject("b");
  b->SetLocalPosition({1, 2, 3});

  // Keeping the world placement means b's local values have to change. Under a they become
  // position (-1.5, 1, -4.5) and scale 0.5, which a's scale of 2, turn and offset of 10 bring back
  // to (1, 2, 3) and scale 1.
  b->SetParent(a, true);
  EXPECT_NEAR(glm::distance(b->Position(), Vec3(1, 2, 3)), 0.0f, 1e-4f);
  EXPECT_NEAR(b->LossyScale().x, 1.0f, 1e-5f);

  SceneObject* c = scene.CreateObject("c");
  c->SetLocalPosition({1, 0, 0});
  c->SetParent(a, false);
  EXPECT_EQ(c->LocalPosition(), Vec3(1, 0, 0));
  // Local (1,0,0) under a turned 90 degrees about y and scaled 2: world (10, 0, -2).
  EXPECT_NEAR(glm::distance(c->Position(), Vec3(10, 0, -2)), 0.0f, 1e-4f);

  // Moving the parent moves the children; their world matrices follow.
  a->SetLocalPosition({0, 0, 0});
  // With a at the origin, the turn takes (1, 0, 0) to (0, 0, -1) and the scale doubles it.
  EXPECT_NEAR(glm::distance(c->Position(), Vec3(0, 0, -2)), 0.0f, 1e-4f);
}

TEST(SceneObjectTest, AWorldPoseFollowsEveryAncestorWhateverWasReadInBetween) {
  // root -> mid -> leaf, each one unit along x of its parent; leaf's world pose and
  // version are read after each change, with or without reading the others first.
  Scene scene;
  SceneObject* root = scene.CreateObject("root");
  SceneObject* mid = scene.CreateObject("mid");
  SceneObject* leaf = scene.CreateObject("leaf");
  SceneObject* other = scene.CreateObject("other");
  mid->SetParent(root, false);
  leaf->SetParent(mid, false);
  mid->SetLocalPosition({1, 0, 0});
  leaf->SetLocalPosition({1, 0, 0});
  other->SetLocalPosition({0, 5, 0});
  struct Step {
    const char* what;
    std::function<void()> change;
    // Asks for mid's pose before leaf's, since bringing mid up to date must not hide the change
    // from leaf.
    bool readMidFirst;
    // The steps build on each other, so this position holds only when they run in the listed
    // order.
    Vec3 leafAt;
  };
  // Worked through: two quarter turns make 180 degrees, so the offset of 2 along x becomes -2, and
  // root's (0, 1, 0) gives (-2, 1, 0). With mid at local zero just leaf's own unit is left, giving
  // (-1, 1, 0). Under other, which is not turned, it is (1, 5, 0). Put under root with its local
  // placement kept, leaf is back at (-1, 1, 0).
  const std::vector<Step> steps = {
      {"start", [] {}, false, Vec3(2, 0, 0)},
      {"root moved", [&] { root->SetLocalPosition({0, 0, 3}); }, false, Vec3(2, 0, 3)},
      {"root moved, mid read first", [&] { root->SetLocalPosition({0, 1, 0}); }, true, Vec3(2, 1, 0)},
      {"root turned twice", [&] { root->RotateLocal({0, 90, 0}); root->RotateLocal({0, 90, 0}); }, false,
       Vec3(-2, 1, 0)},
      {"mid moved", [&] { mid->SetLocalPosition({0, 0, 0}); }, true, Vec3(-1, 1, 0)},
      {"mid under another parent", [&] { mid->SetParent(other, false); }, false, Vec3(1, 5, 0)},
      {"leaf under root", [&] { leaf->SetParent(root, false); }, false, Vec3(-1, 1, 0)},
      {"nothing", [] {}, true, Vec3(-1, 1, 0)},
  };
  // Taken before the loop so that the "start" step can show that reading a pose does not raise the
  // version by itself.
  std::uint64_t version = leaf->WorldVersion();
  for (const Step& step : steps) {
    step.change();
    if (step.readMidFirst) (void)mid->Position();
    EXPECT_NEAR(glm::distance(leaf->Position(), step.leafAt), 0.0f, 1e-4f) << step.what;
    const std::uint64_t now = leaf->WorldVersion();
    if (std::string(step.what) == "nothing" || std::string(step.what) == "start") {
      EXPECT_EQ(now, version) << step.what;
    } else {
      // Asks for growth and not for an exact step, as one entry makes two changes before the
      // version is read.
      EXPECT_GT(now, version) << step.what;
    }
    version = now;
  }
}

TEST(SceneObjectTest, ChildrenInOrderAndCycleRefused) {
  Scene scene;
  SceneObject* p = scene.CreateObject("p");
  std::vector<SceneObject*> kids;
  for (int i = 0; i < 4; ++i) kids.push_back(scene.CreateObject("k" + std::to_string(i), p));
  // Leaving and coming back makes k1 the last child, so the order becomes k0, k2, k3, k1.
  kids[1]->SetParent(nullptr);
  kids[1]->SetParent(p);
  ASSERT_EQ(p->ChildCount(), 4u);
  EXPECT_EQ(p->Child(0), kids[0]);
  EXPECT_EQ(p->Child(1), kids[2]);
  EXPECT_EQ(p->Child(3), kids[1]);
  // The refused call must leave p as it was: still without a parent and with its children
  // reachable by path.
  p->SetParent(kids[0]);  // would make a cycle
  EXPECT_EQ(p->Parent(), nullptr);
  EXPECT_EQ(scene.FindByPath("p/k3"), kids[3]);
}

TEST(SceneObjectTest, SiblingIndicesStayRightAsChildrenLeaveFromAnyPlace) {
  Scene scene;
  SceneObject* p = scene.CreateObject("p");
  SceneObject* other = scene.CreateObject("other");
  std::vector<SceneObject*> kids;
  for (int i = 0; i < 6; ++i) kids.push_back(scene.CreateObject("k" + std::to_string(i), p));
  kids[5]->SetParent(other);     // the last
  scene.Destroy(kids[1]);        // from the middle
  kids[0]->SetParent(nullptr);   // the first
  kids[3]->SetParent(other);
  const std::vector<SceneObject*> left = {kids[2], kids[4]};
  ASSERT_EQ(p->Children(), left);
  for (std::size_t i = 0; i < left.size(); ++i) EXPECT_EQ(left[i]->SiblingIndex(), i);
  EXPECT_EQ(kids[5]->SiblingIndex(), 0u);
  EXPECT_EQ(kids[3]->SiblingIndex(), 1u);
  // Emptying from the back, as the trash box does.
  while (other->ChildCount() > 0) scene.Destroy(other->Children().back());
  // Still readable because the memory lasts until the next frame. The loop above relies on the
  // other half of that rule: Destroy takes the child off its parent's list at once, or the count
  // would not reach zero.
  EXPECT_TRUE(kids[3]->IsDestroyed());
  scene.RunFrame(kDt);
  EXPECT_EQ(other->ChildCount(), 0u);
  EXPECT_EQ(p->Child(1)->SiblingIndex(), 1u);

  // Children leaving in a scattered order, some re-joining at the end: the order stays
  // right after each move, and every index at the end (asked only then, so each leaving
  // child's own idea of its place is several moves old).
  SceneObject* q = scene.CreateObject("q");
  // A plain list that goes through the same removals and appends as q's children and serves as the
  // right answer.
  std::vector<SceneObject*> expected;
  for (int i = 0; i < 12; ++i) expected.push_back(scene.CreateObject("q" + std::to_string(i), q));
  // These are places in the list as it stands at that moment, not the numbers in the names: after
  // 7 and 3 have gone to the end, place 9 holds q11. An even place moves the child away for good
  // and an odd one re-appends it, so 9 of the 12 remain. Each place must be below the current
  // size.
  const int leaving[] = {7, 3, 9, 0, 5, 5, 1, 2, 0};
  for (int at : leaving) {
    SceneObject* kid = expected[static_cast<std::size_t>(at)];
    expected.erase(expected.begin() + at);
    if (at % 2 == 0) {
      kid->SetParent(other);
    } else {
      kid->SetParent(nullptr);
      kid->SetParent(q);  // back, as the last child
      expected.push_back(kid);
    }
    ASSERT_EQ(q->Children(), expected) << at;
  }
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(expected[i]->SiblingIndex(), i);
}

TEST(SceneObjectTest, ActiveInHierarchyFollowsAncestors) {
  Scene scene;
  SceneObject* a = scene.CreateObject("a");
  SceneObject* b = scene.CreateObject("b", a);
  SceneObject* c = scene.CreateObject("c", b);
  // Sets c's own flag, which is why waking a later brings back b but not c.
  c->SetActive(false);
  a->SetActive(false);
  EXPECT_FALSE(b->ActiveInHierarchy());
  a->SetActive(true);
  EXPECT_TRUE(b->ActiveInHierarchy());
  EXPECT_FALSE(c->ActiveInHierarchy());
  c->SetActive(true);
  EXPECT_TRUE(c->ActiveInHierarchy());
  // Re-parenting under an inactive object deactivates the subtree.
  SceneObject* off = scene.CreateObject("off");
  off->SetActive(false);
  b->SetParent(off);
  EXPECT_FALSE(c->ActiveInHierarchy());
  // The object's own flag is untouched by an inactive ancestor; only the combined answer changes.
  EXPECT_TRUE(c->ActiveSelf());
}

TEST(SceneObjectTest, LayersClampToThirtyTwo) {
  Scene scene;
  SceneObject* o = scene.CreateObject("o");
  o->SetLayer(12);
  EXPECT_EQ(o->Layer(), 12);
  o->SetLayer(40);
  // A layer above the top is held at 31, the last of thirty-two counted from 0, and does not wrap
  // round to 8.
  EXPECT_EQ(o->Layer(), 31);
}

TEST(ComponentTest, HooksRunInFrameOrderAndOnlyForActiveObjects) {
  Scene scene;
  std::vector<std::string> log;
  SceneObject* o = scene.CreateObject("o");
  auto* c = o->AddComponent<Counter>();
  c->log = &log;
  c->tag = "a";
  // Outside a create batch the creation hook has already run when AddComponent returns, before any
  // frame.
  EXPECT_EQ(c->created, 1);
  scene.RunFrame(kDt);
  scene.RunFrame(kDt);
  // The first-frame hook comes once, in the same frame as the first tick and ahead of it.
  EXPECT_EQ((std::vector<std::string>{"a:first", "a:tick", "a:late", "a:tick", "a:late"}), log);
  o->SetActive(false);
  scene.RunFrame(kDt);
  EXPECT_EQ(c->ticks, 2);
}

TEST(ComponentTest, NoTickOfAnyKindComesBeforeTheFirstFrameHook) {
  // A component added during a tick, and one whose object wakes during a tick, start
  // with their first-frame hook in the next frame: no late tick slips in before it.
  struct Spawner : Component {
    std::vector<std::string>* log = nullptr;
    SceneObject* sleeper = nullptr;
    // Keeps the spawning to a single tick; otherwise each frame would add another Counter.
    bool done = false;
    void Tick() override {
      if (done) return;
      done = true;
      auto* c = Object().AddComponent<Counter>();
      c->log = log;
      c->tag = "new";
      sleeper->SetActive(true);
    }
  };
  Scene scene;
  std::vector<std::string> log;
  SceneObject* sleeper = scene.CreateObject("sleeper");
  sleeper->SetActive(false);
  auto* woken = sleeper->AddComponent<Counter>();
  woken->log = &log;
  woken->tag = "woken";
  auto* spawner = scene.CreateObject("spawner")->AddComponent<Spawner>();
  spawner->log = &log;
  spawner->sleeper = sleeper;
  scene.RunFrame(kDt);
  // The message is evaluated only when the check fails, so front() is not called on an empty log.
  EXPECT_TRUE(log.empty()) << log.front();
  scene.RunFrame(kDt);
  // Each phase runs over both components before the next phase starts, and within a phase the one
  // added earlier goes first.
  EXPECT_EQ((std::vector<std::string>{"woken:first", "new:first", "woken:tick", "new:tick", "woken:late", "new:late"}),
            log);
}

TEST(ComponentTest, FindFirstActiveAndRequiredComponents) {
  Scene scene;
  SceneObject* off = scene.CreateObject("off");
  off->AddComponent<Counter>();
  off->SetActive(false);
  SceneObject* on = scene.CreateObject("on");
  auto* c = on->AddComponent<Counter>();
  // The Counter on the inactive object was made first and must be passed over.
  EXPECT_EQ(scene.FindFirstActive<Counter>(), c);
  EXPECT_EQ(scene.FindFirstActive<Plain>(), nullptr);

  SceneObject* n = scene.CreateObject("n");
  n->AddComponent<Needy>();
  EXPECT_NE(n->GetComponent<Plain>(), nullptr);
  // An existing required component is not doubled.
  SceneObject* m = scene.CreateObject("m");
  auto* plain = m->AddComponent<Plain>();
  m->AddComponent<Needy>();
  EXPECT_EQ(m->GetComponent<Plain>(), plain);
  // Two components, the Plain added by hand and the Needy: a third would mean the requirement was
  // filled again.
  EXPECT_EQ(m->Components().size(), 2u);
}

TEST(ComponentTest, GetComponentFindsByBaseClassOnEveryObjectAlike) {
  Scene scene;
  // Each lookup asked twice over objects of several kinds: the answer for a kind must not
  // depend on which object asked first.
  for (int round = 0; round < 2; ++round) {
    SceneObject* square = scene.CreateObject("square");
    auto* s = square->AddComponent<Square>();
    SceneObject* tagged = scene.CreateObject("tagged");
    tagged->AddComponent<Counter>();
    auto* t = tagged->AddComponent<TaggedPlain>();
    SceneObject* plain = scene.CreateObject("plain");
    auto* p = plain->AddComponent<Plain>();

    EXPECT_EQ(square->GetComponent<Shape>(), s);
    EXPECT_EQ(square->GetComponent<Square>(), s);
    EXPECT_EQ(square->GetComponent<Plain>(), nullptr);
    EXPECT_EQ(square->GetComponent<Tagged>(), nullptr);
    EXPECT_EQ(tagged->GetComponent<Shape>(), nullptr);
    // The same component must be found through either base, here by the first one.
    EXPECT_EQ(tagged->GetComponent<Plain>(), static_cast<Plain*>(t));
    Tagged* tag = tagged->GetComponent<Tagged>();
    ASSERT_EQ(tag, static_cast<Tagged*>(t));
    tag->tag = "written through the found pointer";
    // Writing through the found pointer and reading through the component shows that it points at
    // the real Tagged part, which an unshifted address would not.
    EXPECT_EQ(t->tag, "written through the found pointer");
    EXPECT_EQ(plain->GetComponent<Plain>(), p);
    EXPECT_EQ(plain->GetComponent<Tagged>(), nullptr);
    EXPECT_EQ(plain->GetComponentsInChildren<Tagged>().size(), 0u);
    // The object has no children, so this also shows that the search takes in the object it starts
    // from.
    EXPECT_EQ(tagged->GetComponentsInChildren<Tagged>(), std::vector<Tagged*>{t});
  }
}

TEST(ComponentTest, CreateBatchDefersCreationHooks) {
  Scene scene;
  // Between begin and end, components can be added and reached while their creation hooks wait;
  // ending the batch runs them.
  scene.BeginCreateBatch();
  auto* c = scene.CreateObject("o")->AddComponent<Counter>();
  EXPECT_EQ(c->created, 0);
  scene.EndCreateBatch();
  EXPECT_EQ(c->created, 1);
}

TEST(ComponentTest, DestroyedComponentStopsTickingAndIsFreed) {
  Scene scene;
  SceneObject* o = scene.CreateObject("o");
  auto* c = o->AddComponent<Counter>();
  scene.RunFrame(kDt);
  scene.Destroy(c);
  // The lookup misses the component at once, though it is freed only in the frame that follows.
  // After that frame c must not be used.
  EXPECT_EQ(o->GetComponent<Counter>(), nullptr);
  scene.RunFrame(kDt);
  EXPECT_TRUE(o->Components().empty());
}

TEST(ComponentTest, OwnPlacementChangesReachTheWatchersInOrderUntilTheyGo) {
  Scene scene;
  SceneObject* o = scene.CreateObject("o");
  std::vector<std::string> log;
  // Sets the log before handing the watcher back, as the hook needs it from the first move on.
  auto watch = [&](MoveWatcher* w, const char* tag) {
    w->log = &log;
    w->tag = tag;
    return w;
  };
  MoveWatcher* a = watch(o->AddComponent<MoveWatcher>(), "a");
  // Sits between the watchers and does not watch, so telling them has to skip it without losing
  // the order.
  o->AddComponent<Plain>();
  watch(o->AddComponent<DerivedWatcher>(), "b");
  watch(o->AddComponent<MoveWatcher>(), "c");
  SceneObject* parent = scene.CreateObject("parent");
  struct Move {
    const char* what;
    std::function<void()> run;
    // The tags expected from this move alone, in the order the watchers were added.
    std::vector<std::string> told;
  };
  // Setting position and rotation together counts as one change, so each watcher is told once.
  // Moving the parent shifts o in the world but leaves its own placement alone, so nobody is told.
  // The last two entries move o first while the destroyed watcher is still in memory and then
  // after a frame has freed it; it must stay silent both times.
  const std::vector<Move> moves = {
      {"position", [&] { o->SetLocalPosition(Vec3(1, 0, 0)); }, {"a", "b", "c"}},
      {"scale", [&] { o->SetLocalScale(Vec3(2.0f)); }, {"a", "b", "c"}},
      {"world pose", [&] { o->SetPositionAndRotation(Vec3(0, 3, 0), Quat(1, 0, 0, 0)); }, {"a", "b", "c"}},
      {"parent moved", [&] { parent->SetLocalPosition(Vec3(0, 1, 0)); }, {}},
      {"destroyed watcher", [&] { scene.Destroy(a); o->SetLocalRotation(math::Euler(0, 90, 0)); }, {"b", "c"}},
      {"after the frees", [&] { scene.RunFrame(kDt); o->SetLocalPosition(Vec3(0.0f)); }, {"b", "c"}},
  };
  // Done before the loop, which clears the log ahead of each move, so whatever this call may log
  // is not counted.
  o->SetParent(parent);
  for (const Move& m : moves) {
    log.clear();
    m.run();
    EXPECT_EQ(log, m.told) << m.what;
  }
  // The Plain and the watchers b and c are left.
  EXPECT_EQ(o->Components().size(), 3u);
}

// What is kept per scene (its lists of renderers and lights, its UI canvases, any part's
// own state) is that scene's: another scene alive beside it, or made after it, starts
// with none of it.
TEST(SceneTest, PerSceneStateBelongsToItsSceneAlone) {
  // A type known to this test alone, showing that a scene can hold state of a kind it was not
  // written for.
  struct Tally {
    int n = 0;
  };
  auto a = std::make_unique<Scene>();
  auto b = std::make_unique<Scene>();
  // FindState looks without creating and gives null when there is nothing, whereas State creates
  // the entry on first use.
  EXPECT_EQ(a->FindState<Tally>(), nullptr);
  a->State<Tally>().n = 3;
  EXPECT_EQ(a->FindState<Tally>()->n, 3);
  EXPECT_EQ(b->FindState<Tally>(), nullptr);

  MeshRenderer* inA = a->CreateObject("cube")->AddComponent<MeshRenderer>();
  Light* lightInB = b->CreateObject("sun")->AddComponent<Light>();
  Canvas* canvasInA = a->CreateObject("canvas")->AddComponent<Canvas>();
  EXPECT_EQ(MeshRenderer::AllIn(*a), std::vector<MeshRenderer*>{inA});
  EXPECT_TRUE(MeshRenderer::AllIn(*b).empty());
  EXPECT_EQ(Light::AllIn(*b), std::vector<Light*>{lightInB});
  EXPECT_TRUE(Light::AllIn(*a).empty());
  ASSERT_NE(UiRegistry::Find(*a), nullptr);
  EXPECT_EQ(UiRegistry::Find(*a)->AllCanvases(), std::vector<Canvas*>{canvasInA});
  // No canvas was added to b, so it has no registry at all, not just an empty one.
  EXPECT_EQ(UiRegistry::Find(*b), nullptr);

  // Ending one scene must leave the lists of the other as they were. The scene made next could be
  // given the memory b had, so it must not pick up anything b left behind.
  b.reset();
  EXPECT_EQ(MeshRenderer::AllIn(*a), std::vector<MeshRenderer*>{inA});
  auto c = std::make_unique<Scene>();
  EXPECT_TRUE(Light::AllIn(*c).empty());
  EXPECT_EQ(c->FindState<Tally>(), nullptr);
  // Destroying the object takes its renderer with it, and after the frame the scene's list must no
  // longer hold the pointer.
  a->Destroy(&inA->Object());
  a->RunFrame(kDt);
  EXPECT_TRUE(MeshRenderer::AllIn(*a).empty());
}
