#pragma once

// A point or direction on the ground plane of a battle: positions, move targets, aim points,
// facings. A plain value on 32-bit floats; any thread.
class Vector2 {
public:
    // Radians to degrees: one unit in the last place above the nearest float to 180/pi, the
    // value the clients use, so that angle tests agree with them to the last bit.
    static constexpr float BaseAngle = 57.295784f;

    static const Vector2 one;
    static const Vector2 right;
    static const Vector2 up;
    static const Vector2 zero;

    constexpr Vector2() = default;
    constexpr Vector2(float x, float y) : mX(x), mY(y) {}
    constexpr Vector2(const Vector2& other) = default;
    Vector2& operator=(const Vector2& other) = default;

    float getX() const { return mX; }
    float getY() const { return mY; }
    void setX(float x) { mX = x; }
    void setY(float y) { mY = y; }
    void set(const Vector2& v) { *this = v; }

    // 0 is x, 1 is y; any other index yields 0.
    float operator[](int i) const;

    float magnitude() const;
    // Both give the squared length (no root): callers compare with squared distances.
    float sqrtMagnitude() const { return mX * mX + mY * mY; }
    float sqrMagnitude() const { return mX * mX + mY * mY; }
    // The unit vector along this one; the zero vector when the length is 0.
    Vector2 normalized() const;

    Vector2 operator+(const Vector2& v) const { return Vector2(mX + v.mX, mY + v.mY); }
    Vector2 operator-(const Vector2& v) const { return Vector2(mX - v.mX, mY - v.mY); }
    Vector2 operator*(float s) const { return Vector2(mX * s, mY * s); }
    // Division by exactly 0 leaves the vector unchanged.
    Vector2 operator/(float s) const;
    // Exact float comparison: -0 equals 0, NaN equals nothing.
    bool operator==(const Vector2& v) const { return mX == v.mX && mY == v.mY; }
    bool operator!=(const Vector2& v) const { return !(*this == v); }

    static float dot(const Vector2& a, const Vector2& b) { return a.mX * b.mX + a.mY * b.mY; }
    static float distance(const Vector2& a, const Vector2& b) { return (a - b).magnitude(); }
    // Unsigned angle in degrees. Unguarded: a zero-length operand gives NaN, which compares
    // false with every number; callers that can meet one test the distance first.
    static float angle(const Vector2& a, const Vector2& b);

    float mX = 0.0f;
    float mY = 0.0f;
};

// Constant-initialised (constexpr constructor), so usable from any static initialiser.
inline const Vector2 Vector2::one{1.0f, 1.0f};
inline const Vector2 Vector2::right{1.0f, 0.0f};
inline const Vector2 Vector2::up{0.0f, 1.0f};
inline const Vector2 Vector2::zero{0.0f, 0.0f};
