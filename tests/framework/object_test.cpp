// Counted objects and their handles.
#include "framework/object.h"

#include <gtest/gtest.h>

namespace framework {
namespace {

// Tracked raises the caller's counter when it is built and lowers it when it is destroyed, so a
// test reads that int to see whether the object still exists.
class Tracked : public Object {
public:
    explicit Tracked(int *alive) : alive_(alive) { ++*alive_; }
    ~Tracked() override { --*alive_; }
    int value() const { return 42; }

private:
    int *alive_;
};

TEST(Ref, lastReferenceDestroysTheObject) {
    int alive = 0;
    {
        Ref<Tracked> a = make<Tracked>(&alive);
        EXPECT_EQ(a->referenceCount(), 1);
        Ref<Tracked> b = a;
        EXPECT_EQ(a->referenceCount(), 2);
        // A handle of the base type shares the one count with the derived handles, so the count
        // reaches 3 with three handles.
        Ref<Object> base = b;
        EXPECT_EQ(a->referenceCount(), 3);
        // Dropping b and base leaves a as the last holder, so the object must still be alive.
        b.reset();
        base = nullptr;
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 0);
}

TEST(Ref, adoptAndDetachHandOverOneCount) {
    int alive = 0;
    // detach hands out the pointer with its count of 1 and no handle owning it, and adopt takes
    // that count over without adding one; the extra retain brings the count to 2, and release plus
    // reset drop it to 0.
    Tracked *raw = make<Tracked>(&alive).detach();
    EXPECT_EQ(raw->referenceCount(), 1);
    raw->retain();
    Ref<Tracked> held = Ref<Tracked>::adopt(raw);
    EXPECT_EQ(raw->referenceCount(), 2);
    raw->release();
    held.reset();
    EXPECT_EQ(alive, 0);
}

TEST(Ref, usingNilRaisesNilObjectException) {
    Ref<Tracked> nil;
    EXPECT_THROW((void)nil->value(), NilObjectException);
    EXPECT_THROW((void)*nil, NilObjectException);
    EXPECT_FALSE(nil);
    EXPECT_TRUE(nil.isNil());
}

TEST(Ref, dynamicCastIsAClassTest) {
    int alive = 0;
    Ref<Object> o = make<Tracked>(&alive);
    EXPECT_TRUE(dynamicCast<Tracked>(o));
    EXPECT_FALSE(dynamicCast<Tracked>(make<Object>()));
    EXPECT_FALSE(dynamicCast<Tracked>(Ref<Object>()));
}

}  // namespace
}  // namespace framework
