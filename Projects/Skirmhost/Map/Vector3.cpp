/*
 * The three-component counterpart of Vector2's arithmetic, where normalized() and angle() again
 * rest on magnitude(), with a cross product added.
 */
#include "Projects/Skirmhost/Map/Vector3.h"

#include <cmath>

float Vector3::operator[](int i) const {
    switch (i) {
        case 0:
            return mX;
        case 1:
            return mY;
        case 2:
            return mZ;
        default:
            return 0.0f;
    }
}

float Vector3::magnitude() const { return std::sqrt(mX * mX + mY * mY + mZ * mZ); }

Vector3 Vector3::normalized() const {
    const float length = magnitude();
    // Written as "greater than 0" so that a NaN length also ends in the zero vector.
    if (length > 0.0f) {
        return Vector3(mX / length, mY / length, mZ / length);
    }
    return zero;
}

Vector3 Vector3::operator/(float s) const {
    if (s == 0.0f) {
        return *this;
    }
    return Vector3(mX / s, mY / s, mZ / s);
}

float Vector3::angle(const Vector3& a, const Vector3& b) {
    return std::acos(dot(a, b) / (a.magnitude() * b.magnitude())) * BaseAngle;
}

Vector3 Vector3::cross(const Vector3& a, const Vector3& b) {
    // right x up gives (0, 0, 1), which is forward; swapping the operands flips the sign of each
    // component.
    return Vector3(a.mY * b.mZ - a.mZ * b.mY, a.mZ * b.mX - a.mX * b.mZ, a.mX * b.mY - a.mY * b.mX);
}
