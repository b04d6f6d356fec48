/*
 * Builds fixture templates into a Scene and checks the resulting trees, placements, references and
 * order of creation hooks. Content::Template gives a template by file, and Instantiate or
 * InstantiateAt turns it into objects; LoadScene does the same for a file with several roots. Each
 * test has its own Scene and Content, but Probe writes its hook calls to one static log, which is
 * cleared before each test. Names and numbers expected here come from the fixture files, so the
 * two must change together.
 */
#include <gtest/gtest.h>

#include "platform/content/ObjectTemplate.h"
#include "platform/content/ContentTestSupport.h"

using namespace platform;
using contenttest::FixtureRoot;
using contenttest::Listener;
using contenttest::Probe;
using contenttest::TestRegistry;

namespace {

// Allows a small error per axis, since world positions pass through rotation and matrix arithmetic
// in floats.
void ExpectNear(const Vec3& a, const Vec3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

class ObjectTemplateTest : public ::testing::Test {
 protected:
  // The log outlives a test, so without this a test would also see the hooks of those run before
  // it in the same process.
  void SetUp() override { Probe::Log().clear(); }
  Scene scene;
  Content content{FixtureRoot(), "", TestRegistry()};
};

TEST_F(ObjectTemplateTest, WithoutParentKeepsTheTemplatePlacementAndTree) {
  SceneObject* rig = content.Template("basic/probe.json")->Instantiate(scene);
  ASSERT_NE(rig, nullptr);
  EXPECT_EQ(rig->Name(), "Rig");
  EXPECT_EQ(rig->Parent(), nullptr);
  ExpectNear(rig->Position(), Vec3(1, 2, 3));
  ExpectNear(rig->LocalScale(), Vec3(2));
  EXPECT_LT(math::Angle(rig->Rotation(), math::Euler(0, 90, 0)), 0.1f);
  EXPECT_EQ(rig->Layer(), 5);
  ASSERT_EQ(rig->ChildCount(), 2u);
  SceneObject* arm = rig->Child(0);
  EXPECT_EQ(arm->Name(), "Arm");
  EXPECT_EQ(rig->Child(1)->Name(), "Object");
  EXPECT_EQ(rig->Child(1)->Layer(), 2);
  ASSERT_EQ(arm->ChildCount(), 1u);
  SceneObject* hand = arm->Child(0);
  EXPECT_FALSE(hand->ActiveSelf());
  EXPECT_TRUE(arm->ActiveInHierarchy());

  // The marker made nothing; the probe read its fields.
  ASSERT_EQ(rig->Components().size(), 1u);
  // The references run in every direction: the root points down to the hand, the arm to itself and
  // the hand up to the root. No order of creation could satisfy them all along the way, so they
  // are resolved once the tree exists.
  Probe* p = rig->GetComponent<Probe>();
  EXPECT_EQ(p->value, 1);
  EXPECT_EQ(p->label, "root");
  EXPECT_EQ(p->target.get(), hand);
  EXPECT_EQ(p->peer.get(), arm->GetComponent<Probe>());
  EXPECT_EQ(arm->GetComponent<Probe>()->target.get(), arm);
  EXPECT_EQ(hand->GetComponent<Probe>()->target.get(), rig);
}

TEST_F(ObjectTemplateTest, AsChildKeepsLocalPlacementUnderTheNewParent) {
  SceneObject* parent = scene.CreateObject("Parent");
  // The parent is moved and turned so that local and world placement differ; under an unmoved
  // parent, mixing them up would go unnoticed.
  parent->SetLocalPose(Vec3(10, 0, 0), math::Euler(0, 90, 0), Vec3(1));
  // With a child already there, finding the rig at index 1 shows that new objects go after
  // existing ones.
  scene.CreateObject("Earlier", parent);
  SceneObject* rig = content.Template("basic/probe.json")->Instantiate(scene, parent);
  EXPECT_EQ(rig->Parent(), parent);
  EXPECT_EQ(parent->Child(1), rig);
  ExpectNear(rig->LocalPosition(), Vec3(1, 2, 3));
  // The 1 in the fourth place makes the matrix apply the parent's position as well as its
  // rotation.
  ExpectNear(rig->Position(), Vec3(parent->LocalToWorld() * Vec4(1, 2, 3, 1)));
}

TEST_F(ObjectTemplateTest, AtAWorldPositionTakesPositionAndRotationAndKeepsScale) {
  // The template has its own position (1, 2, 3) and a quarter turn about y. Both are replaced by
  // the arguments, while its scale of 2 stays.
  SceneObject* rig = content.Template("basic/probe.json")->InstantiateAt(scene, Vec3(0, 5, 0), Quat(1, 0, 0, 0));
  EXPECT_EQ(rig->Parent(), nullptr);
  ExpectNear(rig->Position(), Vec3(0, 5, 0));
  EXPECT_LT(math::Angle(rig->Rotation(), Quat(1, 0, 0, 0)), 0.1f);
  ExpectNear(rig->LocalScale(), Vec3(2));
  ExpectNear(rig->Child(0)->Position(), Vec3(0, 7, 0));  // arm: one unit up at scale 2
}

TEST_F(ObjectTemplateTest, CreationHooksRunAfterTheWholeTreeInTreeOrder) {
  content.Template("basic/probe.json")->Instantiate(scene);
  // Each entry reads name:value->target. "Rig:1->Hand" comes first and already knows the hand,
  // which is created further down the tree, so no hook ran while the tree was being built.
  const std::vector<std::string> expected = {"Rig:1->Hand", "Arm:2->Arm", "Hand:3->Rig"};
  EXPECT_EQ(Probe::Log(), expected);
}

TEST_F(ObjectTemplateTest, NestedTemplatesTakeTheEntryOverridesAndKeepTheirOwnReferences) {
  SceneObject* holder = content.Template("basic/holder.json")->Instantiate(scene);
  ASSERT_EQ(holder->ChildCount(), 3u);
  SceneObject* a = holder->Child(0);
  SceneObject* b = holder->Child(1);
  EXPECT_EQ(a->Name(), "RigA");
  // The entry's position and scale replace the template's (1, 2, 3) and 2; they are not added or
  // multiplied.
  ExpectNear(a->LocalPosition(), Vec3(5, 0, 0));
  ExpectNear(a->LocalScale(), Vec3(1));
  EXPECT_LT(math::Angle(a->LocalRotation(), math::Euler(0, 90, 0)), 0.1f);  // not overridden
  EXPECT_EQ(a->Layer(), 5);
  EXPECT_TRUE(a->ActiveSelf());
  EXPECT_EQ(b->Name(), "Rig");
  ExpectNear(b->LocalPosition(), Vec3(1, 2, 3));
  EXPECT_FALSE(b->ActiveSelf());
  EXPECT_EQ(b->Layer(), 7);
  EXPECT_EQ(holder->Child(2)->Name(), "After");

  // Each copy's references stay inside that copy, renamed root included.
  SceneObject* handA = a->Child(0)->Child(0);
  EXPECT_EQ(a->GetComponent<Probe>()->target.get(), handA);
  // The hand refers to the root of its own copy, which the entry renamed to RigA, so the new name
  // must not break the reference.
  EXPECT_EQ(handA->GetComponent<Probe>()->target.get(), a);
  EXPECT_EQ(b->GetComponent<Probe>()->target.get(), b->Child(0)->Child(0));
  // The holder names objects inside the nested copies.
  EXPECT_EQ(holder->GetComponent<Probe>()->target.get(), handA);
  EXPECT_EQ(holder->GetComponent<Probe>()->peer.get(), b->Child(0)->GetComponent<Probe>());

  // Parents come before children and siblings go in order, through nested copies too.
  // "Hand:3->RigA" shows that the new name is in place before the hooks run, and the second rig
  // logs its entries although it is inactive.
  const std::vector<std::string> expected = {"Holder:10->Hand", "RigA:1->Hand", "Arm:2->Arm", "Hand:3->RigA",
                                             "Rig:1->Hand",     "Arm:2->Arm",   "Hand:3->Rig", "After:11"};
  EXPECT_EQ(Probe::Log(), expected);
}

TEST_F(ObjectTemplateTest, ComponentsHearOfNoMoveOrActivityChangeBeforeTheirCreationHook) {
  SceneObject* parent = scene.CreateObject("Parent");
  // Three routes that set a placement, parent or active state while building: a nested entry with
  // overrides, a world position and an existing parent. None may notify a component before its
  // OnCreate.
  std::vector<SceneObject*> made = {
      content.Template("basic/listener_holder.json")->Instantiate(scene),
      content.Template("basic/listener.json")->InstantiateAt(scene, Vec3(0, 2, 0), math::Euler(0, 45, 0)),
      content.Template("basic/listener.json")->Instantiate(scene, parent),
  };
  SceneObject* entry = made[0]->Child(0);
  EXPECT_EQ(entry->Name(), "L");
  ExpectNear(entry->LocalPosition(), Vec3(1, 0, 0));
  ExpectNear(entry->LocalScale(), Vec3(3));
  EXPECT_FALSE(entry->ActiveSelf());
  EXPECT_EQ(entry->Layer(), 4);
  ExpectNear(made[1]->Position(), Vec3(0, 2, 0));
  int listeners = 0;
  for (SceneObject* root : made)
    for (Listener* l : root->GetComponentsInChildren<Listener>()) {
      ++listeners;
      EXPECT_TRUE(l->created);
      EXPECT_EQ(l->early, 0) << l->Object().Name();
    }
  // Guards the loop above, which would pass without checking anything if no listener were found.
  EXPECT_EQ(listeners, 6);
}

TEST_F(ObjectTemplateTest, ARootEntryMakesAVariantOfAnotherTemplate) {
  auto t = content.Template("basic/variant.json");
  // The variant's own name is known from the template, before any object is made.
  EXPECT_EQ(t->Name(), "Variant");
  SceneObject* v = t->Instantiate(scene);
  EXPECT_EQ(v->Name(), "Variant");
  // The position still comes from the base template, while the quarter turn is overridden with no
  // rotation.
  ExpectNear(v->Position(), Vec3(1, 2, 3));
  EXPECT_LT(math::Angle(v->Rotation(), Quat(1, 0, 0, 0)), 0.1f);
  EXPECT_EQ(v->GetComponent<Probe>()->target.get(), v->Child(0)->Child(0));
}

TEST_F(ObjectTemplateTest, AFailedInstantiationLeavesNothingAndRunsNoHook) {
  // Loading succeeds even though the file holds a bad reference; the error comes only when objects
  // are built and the reference is looked up.
  auto t = content.Template("errors/bad_reference.json");
  EXPECT_THROW(t->Instantiate(scene), ContentError);
  // Objects made before the error must be removed again, and the empty log shows that hooks wait
  // until every reference is resolved.
  EXPECT_TRUE(scene.Roots().empty());
  EXPECT_TRUE(Probe::Log().empty());
  // The scene keeps working afterwards, and a good template still builds.
  EXPECT_NE(content.Template("basic/probe.json")->Instantiate(scene), nullptr);
  EXPECT_EQ(scene.Roots().size(), 1u);
}

TEST_F(ObjectTemplateTest, SceneFilesBuildEveryRootAndMayReferAcrossThem) {
  ObjectTemplate::LoadScene(scene, content, "basic/scene.json");
  const auto roots = scene.Roots();
  ASSERT_EQ(roots.size(), 3u);
  EXPECT_EQ(roots[0]->Name(), "Watcher");
  EXPECT_EQ(roots[1]->Name(), "Player");
  EXPECT_EQ(roots[2]->Name(), "Ground");
  EXPECT_EQ(roots[2]->Layer(), 9);
  ExpectNear(roots[1]->Position(), Vec3(0, 0, 4));
  // The first root points at an object under the second, so references can only be resolved after
  // all roots of the file are built.
  EXPECT_EQ(roots[0]->GetComponent<Probe>()->target.get(), roots[1]->Child(0)->Child(0));
  EXPECT_EQ(Probe::Log().front(), "Watcher:20->Hand");
  EXPECT_EQ(Probe::Log().size(), 4u);
}

TEST_F(ObjectTemplateTest, TellsWhichComponentsItsRootCarriesWithoutBuilding) {
  EXPECT_TRUE(content.Template("basic/probe.json")->HasRootComponent("Probe"));
  // A marker counts here although it creates no component on the built object, so the answer comes
  // from the template's data.
  EXPECT_TRUE(content.Template("basic/probe.json")->HasRootComponent("EditorNote"));
  EXPECT_TRUE(content.Template("basic/variant.json")->HasRootComponent("Probe"));
  // Only the root is asked about; a listener further down the tree does not count.
  EXPECT_FALSE(content.Template("basic/listener_holder.json")->HasRootComponent("Listener"));
  EXPECT_TRUE(scene.Roots().empty());
}

TEST_F(ObjectTemplateTest, TemplatesAndDocumentsAreCachedByTheirResolvedPath) {
  auto a = content.Template("basic/probe.json");
  // The detour through ".." leads to the same file and must give the same template, not a second
  // copy.
  EXPECT_EQ(a.get(), content.Template("basic/../basic/probe.json").get());
  EXPECT_EQ(content.Json("basic/probe.json"), a->Json());
  EXPECT_EQ(a->File(), "basic/probe.json");
}

}  // namespace
