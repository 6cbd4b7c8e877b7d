#pragma once

// A position of the battle map grid, which carries a height: a ground point (x, y) is lifted
// to (x, 0, y). A plain value on 32-bit floats; any thread.
class Vector3 {
public:
    // Radians to degrees, the same value as Vector2::BaseAngle.
    static constexpr float BaseAngle = 57.295784f;

    static const Vector3 back;
    static const Vector3 down;
    static const Vector3 forward;
    static const Vector3 left;
    static const Vector3 one;
    static const Vector3 right;
    static const Vector3 up;
    static const Vector3 zero;

    constexpr Vector3() = default;
    constexpr Vector3(float x, float y, float z) : mX(x), mY(y), mZ(z) {}
    constexpr Vector3(const Vector3& other) = default;
    Vector3& operator=(const Vector3& other) = default;

    float getX() const { return mX; }
    float getY() const { return mY; }
    float getZ() const { return mZ; }
    void setX(float x) { mX = x; }
    void setY(float y) { mY = y; }
    void setZ(float z) { mZ = z; }
    void set(const Vector3& v) { *this = v; }

    // 0 is x, 1 is y, 2 is z; any other index yields 0.
    float operator[](int i) const;

    float magnitude() const;
    // Both give the squared length (no root): callers compare with squared distances.
    float sqrtMagnitude() const { return mX * mX + mY * mY + mZ * mZ; }
    float sqrMagnitude() const { return mX * mX + mY * mY + mZ * mZ; }
    // The unit vector along this one; the zero vector when the length is 0.
    Vector3 normalized() const;

    Vector3 operator+(const Vector3& v) const { return Vector3(mX + v.mX, mY + v.mY, mZ + v.mZ); }
    Vector3 operator-(const Vector3& v) const { return Vector3(mX - v.mX, mY - v.mY, mZ - v.mZ); }
    Vector3 operator*(float s) const { return Vector3(mX * s, mY * s, mZ * s); }
    // Division by exactly 0 leaves the vector unchanged.
    Vector3 operator/(float s) const;
    // Exact float comparison: -0 equals 0, NaN equals nothing.
    bool operator==(const Vector3& v) const { return mX == v.mX && mY == v.mY && mZ == v.mZ; }
    bool operator!=(const Vector3& v) const { return !(*this == v); }

    static float dot(const Vector3& a, const Vector3& b) {
        return a.mX * b.mX + a.mY * b.mY + a.mZ * b.mZ;
    }
    static float distance(const Vector3& a, const Vector3& b) { return (a - b).magnitude(); }
    // Unsigned angle in degrees; NaN when either operand has length 0.
    static float angle(const Vector3& a, const Vector3& b);
    // Right-handed cross product.
    static Vector3 cross(const Vector3& a, const Vector3& b);

    float mX = 0.0f;
    float mY = 0.0f;
    float mZ = 0.0f;
};

// Constant-initialised (constexpr constructor), so usable from any static initialiser.
inline const Vector3 Vector3::back{0.0f, 0.0f, -1.0f};
inline const Vector3 Vector3::down{0.0f, -1.0f, 0.0f};
inline const Vector3 Vector3::forward{0.0f, 0.0f, 1.0f};
inline const Vector3 Vector3::left{-1.0f, 0.0f, 0.0f};
inline const Vector3 Vector3::one{1.0f, 1.0f, 1.0f};
inline const Vector3 Vector3::right{1.0f, 0.0f, 0.0f};
inline const Vector3 Vector3::up{0.0f, 1.0f, 0.0f};
inline const Vector3 Vector3::zero{0.0f, 0.0f, 0.0f};
