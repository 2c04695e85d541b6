/*
 * Builds, combines, inverts and applies affine transforms whose points are row vectors. The
 * modifiers edit the matrix in place, each taking effect after what is already there, so the order
 * of calls matters. RotateAxis builds a matrix and hands it to Multiply, and PreMultiply swaps the
 * operands and does the same. TransformPoints feeds each point to TransformPoint, but checks for
 * the unset mark first.
 */
#include "engine/math/GTransform.h"

#include <cmath>
#include <cstring>

void GTransform::SetIdentity() {
    *this = kIdentityTransform;
}

bool GTransform::IsIdentity() const {
    // A byte comparison tells -0.0 from 0.0, so a transform that is numerically the identity can
    // still fail.
    return std::memcmp(m, kIdentityTransform.m, sizeof(m)) == 0;
}

void GTransform::SetUnset() {
    for (auto& row : m)
        row[0] = row[1] = row[2] = kUnset;
}

void GTransform::Translate(float dx, float dy, float dz) {
    m[3][0] += dx;
    m[3][1] += dy;
    m[3][2] += dz;
}

void GTransform::Scale(float sx, float sy, float sz) {
    // The translation row is scaled too: an offset of (1, 0, 0) followed by a scale of 2 becomes
    // (2, 0, 0).
    for (auto& row : m) {
        row[0] *= sx;
        row[1] *= sy;
        row[2] *= sz;
    }
}

void GTransform::RotateX(float angle) {
    // Returning early keeps the elements bit for bit, so an identity transform still passes
    // IsIdentity.
    if (std::fabs(angle) == 0.0f) return;
    float c = std::cos(angle), s = std::sin(angle);
    for (auto& row : m) {
        // Both old values are needed for both results, so they are read before either is
        // overwritten. A positive angle turns +y towards +z.
        float y = row[1], z = row[2];
        row[1] = c * y - s * z;
        row[2] = c * z + s * y;
    }
}

void GTransform::RotateY(float angle) {
    if (std::fabs(angle) == 0.0f) return;
    float c = std::cos(angle), s = std::sin(angle);
    for (auto& row : m) {
        float x = row[0], z = row[2];
        // A positive angle turns +z towards +x, the same sense as GVector::YawAngle.
        row[0] = c * x + s * z;
        row[2] = c * z - s * x;
    }
}

void GTransform::RotateZ(float angle) {
    if (std::fabs(angle) == 0.0f) return;
    float c = std::cos(angle), s = std::sin(angle);
    for (auto& row : m) {
        float x = row[0], y = row[1];
        // A positive angle turns +x towards +y.
        row[0] = c * x - s * y;
        row[1] = c * y + s * x;
    }
}

void GTransform::RotateAxis(const GVector& u, float angle) {
    if (std::fabs(angle) == 0.0f) return;
    float c = std::cos(angle), s = std::sin(angle), k = 1.0f - c;
    float x = u.x, y = u.y, z = u.z;
    // Rodrigues' rotation formula laid out for row vectors. With the axis (0, 0, 1), row 0 is (c,
    // s, 0) and row 1 is (-s, c, 0), as RotateZ gives.
    GTransform r = {{{x * x * k + c, x * y * k + z * s, x * z * k - y * s},
                     {x * y * k - z * s, y * y * k + c, y * z * k + x * s},
                     {x * z * k + y * s, y * z * k - x * s, z * z * k + c},
                     {0, 0, 0}}};
    Multiply(r);
}

void GTransform::Multiply(const GTransform& other) {
    const GTransform o = other; // other may be this
    // Row 3 goes through the other's rotation as well, and only then receives the other's
    // translation. An offset of (1, 0, 0) times a scale of 2 with offset (0, 5, 0) gives (2, 5,
    // 0).
    for (int i = 0; i < 4; ++i) {
        float x = m[i][0], y = m[i][1], z = m[i][2];
        for (int j = 0; j < 3; ++j)
            m[i][j] = x * o.m[0][j] + y * o.m[1][j] + z * o.m[2][j];
    }
    for (int j = 0; j < 3; ++j)
        m[3][j] += o.m[3][j];
}

void GTransform::PreMultiply(const GTransform& other) {
    GTransform saved = *this;
    *this = other;
    Multiply(saved);
}

GVector& GTransform::GetTranslation(GVector& out) const {
    return out.Set(m[3][0], m[3][1], m[3][2]);
}

bool GTransform::Invert() {
    // Every later step reads this copy, so m can be overwritten as the results come in.
    double r[4][3];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = m[i][j];
    // Columns of the adjugate are the cross products of the rows.
    double adj[3][3] = {
        {r[1][1] * r[2][2] - r[1][2] * r[2][1], r[2][1] * r[0][2] - r[2][2] * r[0][1],
         r[0][1] * r[1][2] - r[0][2] * r[1][1]},
        {r[1][2] * r[2][0] - r[1][0] * r[2][2], r[2][2] * r[0][0] - r[2][0] * r[0][2],
         r[0][2] * r[1][0] - r[0][0] * r[1][2]},
        {r[1][0] * r[2][1] - r[1][1] * r[2][0], r[2][0] * r[0][1] - r[2][1] * r[0][0],
         r[0][0] * r[1][1] - r[0][1] * r[1][0]},
    };
    double det = r[0][0] * adj[0][0] + r[0][1] * adj[1][0] + r[0][2] * adj[2][0];
    // Only an exact zero is refused; a nearly singular matrix is still inverted, with very large
    // elements.
    if (det == 0.0) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = static_cast<float>(adj[i][j] / det);
    for (int j = 0; j < 3; ++j) {
        // The new translation is the old one, negated, through the inverse. For a scale of 2 and
        // an offset of 4 in x, t is 4 * 4 = 16 and det is 8, giving -2.
        double t = r[3][0] * adj[0][j] + r[3][1] * adj[1][j] + r[3][2] * adj[2][j];
        m[3][j] = static_cast<float>(-t / det);
    }
    return true;
}

GVector& GTransform::TransformPoint(GVector& out, const GVector& p) const {
    return out.Set(p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
                   p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
                   p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]);
}

void GTransform::TransformPoints(GVector* out, const void* in, int count, int strideBytes) const {
    if (IsUnset()) return;
    const unsigned char* src = static_cast<const unsigned char*>(in);
    for (int i = 0; i < count; ++i) {
        // Copied out first: the positions may sit unaligned inside larger records, or under out.
        GVector p;
        // In-place use works while the stride is at least 12, since out[i] then ends before the
        // next input point begins.
        std::memcpy(&p, src + static_cast<long>(i) * strideBytes, sizeof(p));
        TransformPoint(out[i], p);
    }
}

// The normal must have unit length. For the plane y = 3, normal (0, 1, 0) and d = -3, row 1 is (0,
// -1, 0) and row 3 is (0, 6, 0), so y = 5 maps to 1.
void BuildReflectionTransform(const GPlane& plane, GTransform& out) {
    float nx = plane.normal.x, ny = plane.normal.y, nz = plane.normal.z, d = plane.d;
    out = {{{1 - 2 * nx * nx, -2 * nx * ny, -2 * nx * nz},
            {-2 * ny * nx, 1 - 2 * ny * ny, -2 * ny * nz},
            {-2 * nz * nx, -2 * nz * ny, 1 - 2 * nz * nz},
            {-2 * d * nx, -2 * d * ny, -2 * d * nz}}};
}
