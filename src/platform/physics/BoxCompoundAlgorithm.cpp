#include "platform/physics/BoxCompoundAlgorithm.h"

#include <new>

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btBoxBoxDetector.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>

namespace platform {

namespace {

class BoxCompoundAlgorithm : public btActivatingCollisionAlgorithm {
 public:
  BoxCompoundAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* w0,
                       const btCollisionObjectWrapper* w1, bool compoundSecond)
      : btActivatingCollisionAlgorithm(ci, w0, w1), compoundSecond_(compoundSecond) {
    revision_ = Compound(w0, w1)->getUpdateRevision();
  }
  ~BoxCompoundAlgorithm() override {
    for (int k = 0; k < touching_.size(); ++k) m_dispatcher->releaseManifold(touching_[k].manifold);
  }
  BoxCompoundAlgorithm(const BoxCompoundAlgorithm&) = delete;
  BoxCompoundAlgorithm& operator=(const BoxCompoundAlgorithm&) = delete;

  void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                        const btDispatcherInfo& info, btManifoldResult* out) override {
    const btCollisionObjectWrapper* compoundWrap = compoundSecond_ ? w1 : w0;
    const btCollisionObjectWrapper* boxWrap = compoundSecond_ ? w0 : w1;
    const btCompoundShape* compound = Compound(w0, w1);
    const auto* box = static_cast<const btBoxShape*>(boxWrap->getCollisionShape());
    // A child came or went (its index may now name another child): start over, as
    // Bullet's own algorithm does; a point left on a dug cube would hold the body up.
    if (compound->getUpdateRevision() != revision_) {
      revision_ = compound->getUpdateRevision();
      for (int k = 0; k < touching_.size(); ++k) touching_[k].manifold->clearManifold();
    }

    const btTransform& compoundPose = compoundWrap->getWorldTransform();
    btVector3 lo, hi;
    box->getAabb(compoundPose.inverseTimes(boxWrap->getWorldTransform()), lo, hi);
    const btScalar extra = out->m_closestPointDistanceThreshold;
    lo -= btVector3(extra, extra, extra);
    hi += btVector3(extra, extra, extra);
    children_.resize(0);
    if (const btDbvt* tree = compound->getDynamicAabbTree()) {
      Collect collect(children_);
      tree->collideTV(tree->m_root, btDbvtVolume::FromMM(lo, hi), collect);
    } else {
      for (int i = 0; i < compound->getNumChildShapes(); ++i) {
        btVector3 a, b;
        compound->getChildShape(i)->getAabb(compound->getChildTransform(i), a, b);
        if (TestAabbAgainstAabb2(lo, hi, a, b)) children_.push_back(i);
      }
    }

    // Points that slid apart go first, so what is found now starts afresh, as in Bullet.
    for (int k = 0; k < touching_.size(); ++k)
      if (touching_[k].manifold->getNumContacts()) {
        out->setPersistentManifold(touching_[k].manifold);
        out->refreshContactPoints();
      }
    ++pass_;
    for (int k = 0; k < children_.size(); ++k) {
      const int i = children_[k];
      const btCollisionShape* shape = compound->getChildShape(i);
      // The engine fills compounds with box colliders only.
      if (shape->getShapeType() != BOX_SHAPE_PROXYTYPE) continue;
      const auto* child = static_cast<const btBoxShape*>(shape);
      out->setPersistentManifold(ManifoldFor(child, compoundWrap, boxWrap));
      const btTransform childPose = compoundPose * compound->getChildTransform(i);
      btCollisionObjectWrapper childWrap(compoundWrap, child, compoundWrap->getCollisionObject(), childPose, -1, i);
      btDiscreteCollisionDetectorInterface::ClosestPointInput input;
      input.m_maximumDistanceSquared = BT_LARGE_FLOAT;
      // As Bullet's compound algorithm does: the child first in the test and in the
      // manifold, whichever way round the pair came (the solver is not quite symmetric).
      if (compoundSecond_) {
        out->setBody1Wrap(&childWrap);
        out->setShapeIdentifiersB(-1, i);
      } else {
        out->setBody0Wrap(&childWrap);
        out->setShapeIdentifiersA(-1, i);
      }
      input.m_transformA = childPose;
      input.m_transformB = boxWrap->getWorldTransform();
      btBoxBoxDetector detector(child, box);
      detector.getClosestPoints(input, *out, info.m_debugDraw);
      out->setBody0Wrap(w0);
      out->setBody1Wrap(w1);
      out->refreshContactPoints();
    }
    // Children no longer near the body give their manifolds back.
    for (int k = 0; k < touching_.size();) {
      if (touching_[k].pass == pass_) {
        ++k;
        continue;
      }
      m_dispatcher->releaseManifold(touching_[k].manifold);
      touching_[k] = touching_[touching_.size() - 1];
      touching_.pop_back();
    }
  }

  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    return 1;  // bodies are swept by the world's own convex sweep, not here
  }

  void getAllContactManifolds(btManifoldArray& manifolds) override {
    for (int k = 0; k < touching_.size(); ++k) manifolds.push_back(touching_[k].manifold);
  }

  struct CreateFunc : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* w0,
                                                   const btCollisionObjectWrapper* w1) override {
      void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(BoxCompoundAlgorithm));
      return new (mem) BoxCompoundAlgorithm(ci, w0, w1, m_swapped);
    }
  };

 private:
  struct Collect : btDbvt::ICollide {
    explicit Collect(btAlignedObjectArray<int>& o) : out(o) {}
    btAlignedObjectArray<int>& out;
    void Process(const btDbvtNode* leaf) override { out.push_back(leaf->dataAsInt); }
  };

  const btCompoundShape* Compound(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1) const {
    return static_cast<const btCompoundShape*>((compoundSecond_ ? w1 : w0)->getCollisionShape());
  }

  // The manifold of a child the body touches, found by the child's shape (its index
  // changes when another child leaves); a body touches a handful at most.
  btPersistentManifold* ManifoldFor(const btCollisionShape* child, const btCollisionObjectWrapper* compound,
                                    const btCollisionObjectWrapper* box) {
    for (int k = 0; k < touching_.size(); ++k)
      if (touching_[k].child == child) {
        touching_[k].pass = pass_;
        return touching_[k].manifold;
      }
    Touching t;
    t.child = child;
    t.manifold = m_dispatcher->getNewManifold(compound->getCollisionObject(), box->getCollisionObject());
    t.pass = pass_;
    touching_.push_back(t);
    return t.manifold;
  }

  struct Touching {
    const btCollisionShape* child;
    btPersistentManifold* manifold;
    unsigned pass;
  };
  bool compoundSecond_;
  int revision_ = 0;
  unsigned pass_ = 0;
  btAlignedObjectArray<Touching> touching_;
  btAlignedObjectArray<int> children_;
};

}  // namespace

void UseBoxCompoundAlgorithm(btCollisionDispatcher& dispatcher) {
  static BoxCompoundAlgorithm::CreateFunc compoundFirst;
  static BoxCompoundAlgorithm::CreateFunc compoundSecond;
  compoundSecond.m_swapped = true;
  dispatcher.registerCollisionCreateFunc(COMPOUND_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &compoundFirst);
  dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE, &compoundSecond);
}

}  // namespace platform
