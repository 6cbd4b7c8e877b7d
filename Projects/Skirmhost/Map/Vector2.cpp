/*
 * Out-of-line arithmetic of the ground-plane vector, in which normalized() and angle() both build
 * on magnitude().
 */
#include "Projects/Skirmhost/Map/Vector2.h"

#include <cmath>

float Vector2::operator[](int i) const {
    switch (i) {
        case 0:
            return mX;
        case 1:
            return mY;
        default:
            return 0.0f;
    }
}

float Vector2::magnitude() const { return std::sqrt(mX * mX + mY * mY); }

Vector2 Vector2::normalized() const {
    // A NaN length fails this test as well and yields the zero vector.
    const float length = magnitude();
    if (length > 0.0f) {
        return Vector2(mX / length, mY / length);
    }
    return zero;
}

Vector2 Vector2::operator/(float s) const {
    if (s == 0.0f) {
        return *this;
    }
    return Vector2(mX / s, mY / s);
}

float Vector2::angle(const Vector2& a, const Vector2& b) {
    // For right and up the dot product is 0, acos gives pi/2 and the result is about 90.
    return std::acos(dot(a, b) / (a.magnitude() * b.magnitude())) * BaseAngle;
}
