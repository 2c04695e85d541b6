#pragma once
// A read-only view of an entity's spawn keys: an ordered list of key/value
// pairs, looked up without regard to case, the first pair of a key winning.
#include <cstdint>

struct GVector;
class PtrArray;

class EntityParams {
public:
    // The list holds GKeyValue pairs and belongs to the caller; null is an empty list.
    explicit EntityParams(const PtrArray* pairs) : pairs_(pairs) {}

    // The empty text when missing; found is 1 when a pair exists, even with an empty value.
    const char* GetString(const char* key, int* found = nullptr) const;
    // Decimal, as atoi reads it; 0 and found 0 when missing or empty.
    int32_t GetInt(const char* key, int* found = nullptr) const;
    float GetFloat(const char* key, int* found = nullptr) const;
    // Degrees to radians, brought into -2 pi .. 2 pi (both ends included).
    float GetAngle(const char* key, int* found = nullptr) const;
    // Three numbers, else (0, 0, 0) and found 0.
    void GetVector(GVector& out, const char* key, int* found = nullptr) const;
    // Null for an index outside the list.
    const char* GetKey(int32_t index) const;
    const char* GetValue(int32_t index) const;
    int32_t Count() const;

private:
    // The value text or null when the key is missing.
    const char* Lookup(const char* key) const;

    const PtrArray* pairs_;
};
