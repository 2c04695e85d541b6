/*
 * Simulates two kinds of sprite burst with particles that are set up together and die one by one.
 * Start reads the parameters, fills the first count_ particles and runs each once with zero time,
 * which places its sprite before anything is drawn. Update then advances them and returns 1 while
 * at least one lives. A spriteIndex of -1 marks a dead particle, which both Update and
 * GetRenderObjects pass over.
 */
#include "game/level/SpriteBursts.h"

#include <cmath>
#include <cstdio>

#include "game/data/PluginRegistry.h"
#include "game/data/Random.h"
#include "game/data/SpriteDataTable.h"
#include "game/entity/EntityParams.h"
#include "game/level/EffectSupport.h"

namespace {

PluginRegistration<Effect, SpriteExp> gSpriteExp(kPluginEffect, "SpriteExp", 1001);
PluginRegistration<Effect, Sparks> gSparks(kPluginEffect, "Sparks", 1005);

constexpr uint32_t kAllRenderFlags = 0xFFFFFF;

// The found flag decides, not the value, so an explicit 0 is kept. Without parameters the flag
// stays 0 and the fallback is returned.
float FloatOr(const EntityParams* p, const char* key, float fallback) {
    int found = 0;
    const float v = p ? p->GetFloat(key, &found) : 0.0f;
    return found ? v : fallback;
}

// Keeps the low 24 bits; a value of -1 therefore sets all of them, the same as leaving the key
// out.
uint32_t RenderFlags(const EntityParams* p) {
    int found = 0;
    const int32_t v = p ? p->GetInt("render", &found) : 0;
    return (found ? static_cast<uint32_t>(v) : kAllRenderFlags) & kAllRenderFlags;
}

int16_t LastFrameOf(const SpriteData* row) {
    if (!row || row->frames.empty()) return 0;
    return static_cast<int16_t>(row->frames.size() - 1);
}

} // namespace

uint8_t BurstCount(const EntityParams* parameters, int32_t fallback) {
    int found = 0;
    const int32_t value = parameters ? parameters->GetInt("count", &found) : 0;
    // The low byte is taken before the limits apply: 300 becomes 44, 256 becomes 0 and then 20,
    // and -1 becomes 255 and then 100. The result lies in 1 to 100, which keeps the loops over
    // count_ inside the particle arrays.
    auto count = static_cast<uint8_t>(static_cast<uint32_t>(found ? value : fallback) & 0xFF);
    if (count == 0) count = 20;
    if (count > 100) count = 100;
    return count;
}

// ---- SpriteExp ----

void SpriteExpParticle::SetUp(const char* spriteName, const GVector& from, const GVector& to, float lifeTime,
                              float curve, const GVector& motion, uint32_t renderFlags, bool trace, bool darken,
                              bool backwards) {
    current = start = from;
    end = to;
    life = lifeTime;
    factor = curve;
    drift = motion;
    traced = trace;
    fade = darken;
    reverse = backwards;
    age = 0.0f;
    int32_t index = 0;
    GetSpriteData(spriteName, &index);
    spriteIndex = static_cast<int16_t>(index);
    sprite.SetSprite(index);
    // Must follow SetSprite, because the frame count comes from the row of the sprite just set.
    lastFrame = LastFrameOf(sprite.GetSpriteEntry());
    sprite.SetRenderFlags(renderFlags);
}

int32_t SpriteExpParticle::Update(float dt) {
    if (spriteIndex < 0) return 0;
    sprite.Update(dt, false);
    const SpriteData* row = sprite.GetSpriteEntry();
    // True while the age is still about zero, as in the zero-time call from Start. The animation
    // is chosen here because it depends on the table row and the particle's life.
    if (std::fabs(age) <= 0.001f) {
        sprite.SetPosition(current);
        if (row && !row->loop) {
            // One run of the frames over the life; a single frame has nothing to run.
            if (lastFrame > 0) sprite.SetAnimation(true, life / lastFrame);
        } else if (row) {
            sprite.SetAnimation(true, row->frameTime);
            for (int32_t step = 0; step < RandomInt(0, lastFrame); ++step)
                sprite.NextFrame();
        }
    }
    age += dt;
    // Tested before the division below, so a life of 0 or less ends the particle here and never
    // divides by it.
    if (age >= life) {
        spriteIndex = -1;
        return 0;
    }
    // Drift moves the end point, not the particle, so its effect grows as the particle nears that
    // end; in reverse it is strongest at the beginning.
    end = fx::Add(end, fx::Mul(drift, dt));
    // The exponent shapes the speed. At half the life, a factor of 1 gives 0.5 of the way, 2 gives
    // 0.25 (slow start) and 0.5 gives about 0.71 (fast start).
    const float f = std::pow(age / life, factor);
    GVector next = reverse ? fx::Lerp(end, start, f) : fx::Lerp(start, end, f);
    // Limited to additive sprites, where darker means fainter: grey falls from 0.5 at the start to
    // 0 at the end, and black adds nothing to the picture.
    if (fade && row && row->alphaMode == kAlphaAdd) {
        const float grey = (1.0f - f) * 0.5f;
        sprite.SetColor(grey, grey, grey);
    }
    if (traced) {
        TraceResult hit;
        // Stops this step at the wall. The next step is again computed from start and end, then
        // traced from the point reached here.
        if (fx::HitsWorld(current, next, hit)) next = hit.point;
    }
    current = next;
    sprite.SetPosition(current);
    return 1;
}

SpriteExp::SpriteExp() : particles_(new SpriteExpParticle[kParticles]) {}

void SpriteExp::Start(const GVector* position, const GVector* direction, const EntityParams* parameters) {
    if (position) position_ = *position;
    if (direction) direction_ = *direction;
    direction_.Normalize();
    int found = 0;
    const char* sprite = parameters ? parameters->GetString("sprite", &found) : "";
    spriteName_ = found && sprite && *sprite ? sprite : "spark0";
    const float spread = parameters ? parameters->GetAngle("spread", &found) : 0.0f;
    // Used in radians as the full opening angle, so the default lets sprites leave up to about 90
    // degrees off the direction.
    spread_ = found ? spread : 3.14159f;
    minRange_ = FloatOr(parameters, "minrange", 128.0f);
    maxRange_ = FloatOr(parameters, "maxrange", 512.0f);
    minLife_ = FloatOr(parameters, "minlife", 0.25f);
    maxLife_ = FloatOr(parameters, "maxlife", 1.0f);
    factor_ = FloatOr(parameters, "factor", 1.0f);
    if (parameters) parameters->GetVector(drift_, "drift");
    count_ = BurstCount(parameters, 50);
    // One key serves as switch and limit: 0 turns tracing off, for the end points and for the
    // flight, and a higher value is the number of tries per particle.
    traceAttempts_ = static_cast<uint8_t>(parameters ? parameters->GetInt("trace") : 0);
    const bool fade = parameters && parameters->GetInt("fade") > 0;
    const bool reverse = parameters && parameters->GetInt("reverse") > 0;
    renderFlags_ = RenderFlags(parameters);

    // The cone's frame: rows side, up and the direction.
    const GVector& d = direction_;
    GVector up{0, 1, 0}, side{1, 0, 0};
    if (spread_ > 0.0f) {
        // World up is no use as a reference when the direction is nearly vertical (|y| above 0.9),
        // since almost nothing would remain after the projection below; -z replaces it.
        const GVector reference = std::fabs(std::fabs(d.y) - 1.0f) < 0.1f ? GVector{0, 0, -1} : GVector{0, 1, 0};
        // Removes the part of the reference that lies along the direction, leaving a vector at
        // right angles to it. For d = (0.6, 0.8, 0) this gives (-0.48, 0.36, 0), which normalizes
        // to (-0.8, 0.6, 0).
        up = fx::Sub(reference, fx::Mul(d, reference.Dot(d)));
        up.Normalize();
        GVector::Cross(side, up, d);
    }
    for (int32_t i = 0; i < count_; ++i) {
        GVector endPoint = position_;
        for (int32_t attempt = 0;; ++attempt) {
            const float r = RandomFloat(minRange_, maxRange_);
            if (spread_ > 0.0f) {
                // The first angle tilts the ray away from the direction, the second spins it
                // around that axis. With a = 0 the end point is simply r units along d.
                const float a = RandomFloat(-spread_ / 2.0f, spread_ / 2.0f);
                const float b = RandomFloat(0.0f, kTwoPi);
                const float y0 = -r * std::sin(a), z0 = r * std::cos(a);
                const float x1 = -y0 * std::sin(b), y1 = y0 * std::cos(b);
                endPoint = fx::Add(position_, fx::Add(fx::Add(fx::Mul(side, x1), fx::Mul(up, y1)), fx::Mul(d, z0)));
            } else {
                endPoint = fx::Add(position_, fx::Mul(d, r));
            }
            if (traceAttempts_ == 0) break;
            TraceResult hit;
            TraceSurface(hit, position_, endPoint, nullptr, fx::kTraceFlags, 0);
            // A free path, or one that meets an entity, keeps the full distance; other hits
            // shorten it.
            if (!hit.IsHit() || hit.hitEntity) break;
            endPoint = hit.point;
            // A shortened path below the minimum range is drawn again until the tries run out, and
            // the last one is then kept even if too short. With "trace" 3 and a minimum of 128,
            // two hits at 50 units are redrawn but a third is accepted.
            if (endPoint.Distance(position_) >= minRange_ || attempt + 1 >= traceAttempts_) break;
        }
        SpriteExpParticle& p = particles_[i];
        p.SetUp(spriteName_.c_str(), position_, endPoint, RandomFloat(minLife_, maxLife_), factor_, drift_,
                renderFlags_, traceAttempts_ > 0, fade, reverse);
        p.Update(0.0f);
    }
}

int32_t SpriteExp::Update(float elapsed) {
    int32_t alive = 0;
    for (int32_t i = 0; i < count_; ++i)
        alive |= particles_[i].Update(elapsed);
    return alive;
}

int32_t SpriteExp::GetRenderObjects(GRenderable** out, int32_t room) {
    int32_t n = 0;
    for (int32_t i = 0; i < count_ && n < room; ++i)
        if (particles_[i].spriteIndex >= 0) n += particles_[i].sprite.GetRenderObject(out + n, room - n);
    return n;
}

// ---- Sparks ----

void SparkParticle::SetUp(const GVector& start, int32_t size, uint32_t renderFlags) {
    position = start;
    velocity = {RandomFloat(-80, 80), RandomFloat(0, 80), RandomFloat(-80, 80)};
    life = RandomFloat(6, 12);
    frameTime = RandomFloat(0.375f, 0.75f);
    // Size 0 halves life, frame time and velocity. A negative size keeps the full values but uses
    // the small sprites, while 1 or more selects names such as "big_spark2".
    if (size == 0) {
        life *= 0.5f;
        frameTime *= 0.5f;
        velocity = fx::Mul(velocity, 0.5f);
    }
    frameTimer = frameTime;
    big = static_cast<uint8_t>(size >= 1 ? size : 0);
    char name[32];
    std::snprintf(name, sizeof name, "%sspark%d", size >= 1 ? "big_" : "", RandomInt(0, 3));
    int32_t index = 0;
    GetSpriteData(name, &index);
    spriteIndex = static_cast<int16_t>(index);
    sprite.SetSprite(index);
    lastFrame = LastFrameOf(sprite.GetSpriteEntry());
    sprite.SetRenderFlags(renderFlags);
}

int32_t SparkParticle::Update(float dt) {
    if (spriteIndex < 0) return 0;
    frameTimer -= dt;
    if (frameTimer < 0.0f) {
        frameTimer = frameTime;
        // The frames run once and the spark dies when the last one has been shown, even with life
        // left. At 0.5 seconds a frame, four frames end after about 2 seconds, well before a life
        // of 6. One call advances at most one frame, however long dt is.
        if (sprite.GetFrame() >= lastFrame) {
            spriteIndex = -1;
            return 0;
        }
        sprite.NextFrame();
    }
    life -= dt;
    if (life <= 0.0f) {
        spriteIndex = -1;
        return 0;
    }
    const GVector old = position;
    position = fx::Add(position, fx::Mul(velocity, dt));
    TraceResult hit;
    if (fx::HitsWorld(old, position, hit)) {
        const float speed = velocity.Length();
        GVector away = fx::Reflect(velocity, hit.normal);
        away.Normalize();
        // A bounce keeps a quarter of the speed, so 80 becomes 20. The spark returns to where the
        // step began, which keeps it on the near side of the wall for the next trace.
        velocity = fx::Mul(away, speed * 0.25f);
        position = old;
    }
    const float speed = velocity.Length();
    if (speed > 1.0f) {
        // Drag takes off a fixed amount per second, not a share: a big spark at speed 50 loses 2.4
        // in 0.1 seconds. The floor of 1 stops a long step from reversing the velocity.
        float slower = speed - dt * (big ? 24.0f : 12.0f);
        if (slower < 1.0f) slower = 1.0f;
        velocity = fx::Mul(velocity, slower / speed);
    }
    // Gravity comes after the drag, so this step's fall is not slowed by it and first shows in the
    // next move.
    velocity.y -= dt * (big ? 192.0f : 96.0f);
    sprite.SetPosition(position);
    return 1;
}

Sparks::Sparks() : sparks_(new SparkParticle[kParticles]) {}

void Sparks::Start(const GVector* position, const GVector*, const EntityParams* parameters) {
    count_ = BurstCount(parameters, 20);
    const int32_t size = parameters ? parameters->GetInt("size") : 0;
    const uint32_t flags = RenderFlags(parameters);
    const GVector origin = position ? *position : GVector{0, 0, 0};
    for (int32_t i = 0; i < count_; ++i) {
        sparks_[i].SetUp(origin, size, flags);
        sparks_[i].Update(0.0f);
    }
}

int32_t Sparks::Update(float elapsed) {
    int32_t alive = 0;
    for (int32_t i = 0; i < count_; ++i)
        alive |= sparks_[i].Update(elapsed);
    return alive;
}

int32_t Sparks::GetRenderObjects(GRenderable** out, int32_t room) {
    int32_t n = 0;
    for (int32_t i = 0; i < count_ && n < room; ++i)
        if (sparks_[i].spriteIndex >= 0) n += sparks_[i].sprite.GetRenderObject(out + n, room - n);
    return n;
}
