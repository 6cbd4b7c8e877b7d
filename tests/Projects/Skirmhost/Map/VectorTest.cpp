/*
 * Pins down the arithmetic of Vector2 and Vector3, including its edges: an index out of range,
 * zero length, a zero divisor, signed zero and NaN. The cases share only constants and the
 * expectVec helpers, so they can run in any order. EXPECT_EQ on whole vectors goes through the
 * classes' own operator==, whose exactness is itself tested here, while expectVec compares
 * component by component with a small allowance for rounding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Projects/Skirmhost/Map/Vector2.h"
#include "Projects/Skirmhost/Map/Vector3.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// EXPECT_FLOAT_EQ accepts a difference of up to 4 units in the last place, so rounded results such
// as 0.6f pass, while a NaN fails against everything. The checks are non-fatal, so a wrong x does
// not hide a wrong y.
void expectVec(const Vector2& v, float x, float y) {
    EXPECT_FLOAT_EQ(v.mX, x);
    EXPECT_FLOAT_EQ(v.mY, y);
}

void expectVec(const Vector3& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.mX, x);
    EXPECT_FLOAT_EQ(v.mY, y);
    EXPECT_FLOAT_EQ(v.mZ, z);
}

TEST(VectorTest, BaseAngleIsOneUlpAboveNearestFloatOfDegreesPerRadian) {
    // The quotient is computed in double and rounded once to float, about 57.29578. Stepping
    // towards 100 moves one representable value up, and EXPECT_EQ demands exactly that value, so
    // replacing BaseAngle with the nearest float would fail here.
    const float nearest = static_cast<float>(180.0 / M_PI);
    EXPECT_EQ(Vector2::BaseAngle, std::nextafter(nearest, 100.0f));
    EXPECT_EQ(Vector3::BaseAngle, Vector2::BaseAngle);
}

TEST(VectorTest, Constants) {
    expectVec(Vector2(), 0, 0);
    expectVec(Vector2::one, 1, 1);
    expectVec(Vector2::right, 1, 0);
    expectVec(Vector2::up, 0, 1);
    expectVec(Vector2::zero, 0, 0);
    expectVec(Vector3(), 0, 0, 0);
    expectVec(Vector3::back, 0, 0, -1);
    expectVec(Vector3::down, 0, -1, 0);
    expectVec(Vector3::forward, 0, 0, 1);
    expectVec(Vector3::left, -1, 0, 0);
    expectVec(Vector3::one, 1, 1, 1);
    expectVec(Vector3::right, 1, 0, 0);
    expectVec(Vector3::up, 0, 1, 0);
    expectVec(Vector3::zero, 0, 0, 0);
}

TEST(VectorTest, IndexOutsideComponentsYieldsZero) {
    const Vector2 v(3, 4);
    const Vector3 w(5, 6, 7);
    // Index 2 separates the two types: it lies past the end of Vector2 and gives 0, yet it is z,
    // here 7, of Vector3.
    struct Case {
        int index;
        float v2;
        float v3;
    } const cases[] = {{-1, 0, 0}, {0, 3, 5}, {1, 4, 6}, {2, 0, 7}, {3, 0, 0}, {1000, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(v[c.index], c.v2);
        EXPECT_EQ(w[c.index], c.v3);
    }
}

TEST(VectorTest, LengthsAndSquaredLengths) {
    const Vector2 v(3, 4);
    // sqrtMagnitude and sqrMagnitude both give the squared length, 3*3 + 4*4 = 25, with no root
    // taken; only magnitude gives 5. A radius compared with either of the first two has to be
    // squared as well.
    EXPECT_EQ(v.sqrtMagnitude(), 25.0f);
    EXPECT_EQ(v.sqrMagnitude(), 25.0f);
    EXPECT_EQ(v.magnitude(), 5.0f);
    const Vector3 w(2, 3, 6);
    EXPECT_EQ(w.sqrtMagnitude(), 49.0f);
    EXPECT_EQ(w.sqrMagnitude(), 49.0f);
    EXPECT_EQ(w.magnitude(), 7.0f);
    // The differences are (3, 4) and (2, 3, 6), so the lengths are whole numbers and can be
    // compared exactly.
    EXPECT_EQ(Vector2::distance(Vector2(1, 1), Vector2(4, 5)), 5.0f);
    EXPECT_EQ(Vector3::distance(Vector3(1, 1, 1), Vector3(3, 4, 7)), 7.0f);
}

TEST(VectorTest, NormalizedOfZeroIsZeroOtherwiseUnit) {
    // Zero has no direction, so the answer is zero and not the NaN that 0/0 would give.
    EXPECT_EQ(Vector2(0, 0).normalized(), Vector2::zero);
    EXPECT_EQ(Vector3(0, 0, 0).normalized(), Vector3::zero);
    expectVec(Vector2(3, 4).normalized(), 0.6f, 0.8f);
    expectVec(Vector3(0, 0, -9).normalized(), 0, 0, -1);
    // A tiny vector still normalises (no division by zero is possible once the length is > 0).
    expectVec(Vector2(1e-10f, 0).normalized(), 1, 0);
}

TEST(VectorTest, Arithmetic) {
    // Dividing by zero of either sign hands the vector back unchanged instead of producing
    // infinities. The got column is computed while the table is built, so the loop only compares.
    struct Case {
        const char* name;
        Vector2 got;
        Vector2 want;
    } const cases[] = {
        {"sum", Vector2(1, 2) + Vector2(3, -5), Vector2(4, -3)},
        {"difference", Vector2(1, 2) - Vector2(3, -5), Vector2(-2, 7)},
        {"scale", Vector2(1.5f, -2) * 2.0f, Vector2(3, -4)},
        {"divide", Vector2(3, 4) / 2.0f, Vector2(1.5f, 2)},
        {"divide by zero", Vector2(3, 4) / 0.0f, Vector2(3, 4)},
        {"divide by minus zero", Vector2(3, 4) / -0.0f, Vector2(3, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.want);
    }
    EXPECT_EQ(Vector3(1, 2, 3) + Vector3(1, 1, 1), Vector3(2, 3, 4));
    EXPECT_EQ(Vector3(1, 2, 3) - Vector3(1, 1, 1), Vector3(0, 1, 2));
    EXPECT_EQ(Vector3(1, 2, 3) * -1.0f, Vector3(-1, -2, -3));
    EXPECT_EQ(Vector3(3, 4, 5) / 0.0f, Vector3(3, 4, 5));
    EXPECT_EQ(Vector3(3, 4, 5) / 2.0f, Vector3(1.5f, 2, 2.5f));
}

TEST(VectorTest, EqualityIsExactSignedZeroEqualNaNNever) {
    EXPECT_TRUE(Vector2(0.0f, 1) == Vector2(-0.0f, 1));
    EXPECT_TRUE(Vector3(1, -0.0f, 0.0f) == Vector3(1, 0.0f, -0.0f));
    // One float step above 2 already makes the vectors differ, so operator== has no tolerance.
    EXPECT_TRUE(Vector2(1, 2) != Vector2(1, std::nextafter(2.0f, 3.0f)));
    const Vector2 nan2(kNaN, 0);
    // A single NaN component makes a vector unequal to itself, and != has to remain the exact
    // opposite of ==.
    EXPECT_FALSE(nan2 == nan2);
    EXPECT_TRUE(nan2 != nan2);
    const Vector3 nan3(0, 0, kNaN);
    EXPECT_FALSE(nan3 == nan3);
    EXPECT_TRUE(nan3 != nan3);
}

TEST(VectorTest, DotCrossAndSetters) {
    EXPECT_EQ(Vector2::dot(Vector2(1, 2), Vector2(3, 4)), 11.0f);
    EXPECT_EQ(Vector3::dot(Vector3(1, 2, 3), Vector3(4, 5, 6)), 32.0f);
    EXPECT_EQ(Vector3::cross(Vector3::right, Vector3::up), Vector3(0, 0, 1));
    EXPECT_EQ(Vector3::cross(Vector3::up, Vector3::right), Vector3(0, 0, -1));
    // By components: 2*6 - 3*5 = -3, 3*4 - 1*6 = 6 and 1*5 - 2*4 = -3.
    EXPECT_EQ(Vector3::cross(Vector3(1, 2, 3), Vector3(4, 5, 6)), Vector3(-3, 6, -3));
    Vector3 w;
    w.setX(1);
    w.setY(2);
    w.setZ(3);
    EXPECT_EQ(w, Vector3(1, 2, 3));
    EXPECT_EQ(w.getZ(), 3.0f);
    Vector2 v;
    v.set(Vector2(7, 8));
    v.setY(9);
    EXPECT_EQ(v.getX(), 7.0f);
    EXPECT_EQ(v.getY(), 9.0f);
}

TEST(VectorTest, AngleInDegreesNaNForZeroLength) {
    EXPECT_NEAR(Vector2::angle(Vector2(1, 0), Vector2(0, 1)), 90.0f, 1e-4f);
    EXPECT_NEAR(Vector2::angle(Vector2(1, 0), Vector2(0, -1)), 90.0f, 1e-4f);  // unsigned
    EXPECT_NEAR(Vector2::angle(Vector2(2, 0), Vector2(-3, 0)), 180.0f, 1e-3f);
    // Length does not matter: the dot product is 5 and the lengths are about 1.414 and 5, so the
    // cosine is about 0.707, which is 45 degrees.
    EXPECT_NEAR(Vector2::angle(Vector2(1, 1), Vector2(0, 5)), 45.0f, 1e-4f);
    EXPECT_EQ(Vector2::angle(Vector2(1, 0), Vector2(1, 0)), 0.0f);
    EXPECT_TRUE(std::isnan(Vector2::angle(Vector2(1, 0), Vector2(0, 0))));
    EXPECT_TRUE(std::isnan(Vector2::angle(Vector2(0, 0), Vector2(0, 0))));
    EXPECT_NEAR(Vector3::angle(Vector3::forward, Vector3::up), 90.0f, 1e-4f);
    EXPECT_TRUE(std::isnan(Vector3::angle(Vector3::zero, Vector3::up)));
    // The NaN compares false with every number, so an arc test on it neither hits nor misses.
    const float a = Vector2::angle(Vector2::zero, Vector2::right);
    EXPECT_FALSE(a < 90.0f);
    EXPECT_FALSE(a >= 90.0f);
}

}  // namespace
