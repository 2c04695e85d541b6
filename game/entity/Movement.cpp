#include "game/entity/Movement.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/DebugPrint.h"
#include "game/entity/EntityList.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/GameEntity.h"
#include "game/entity/Trace.h"
#include "game/entity/UnitVector.h"

namespace {

constexpr float kJumpSquared = 2304.0f; // 48 units

struct Handle {
    uint16_t index = 0, serial = 0;
};

Handle HandleOf(const GameEntity* entity) {
    const EntityRecord* record = entity ? entity->Record() : nullptr;
    if (!record) return {};
    return {record->listIndex, record->serial};
}

bool AngleChanged(const GameEntity& actor) {
    const GVector a = actor.GetAngle(), b = actor.GetLastAngle();
    return std::fabs(a.x - b.x) > kMoveEpsilon || std::fabs(a.y - b.y) > kMoveEpsilon ||
           std::fabs(a.z - b.z) > kMoveEpsilon;
}

// Without branches: which axes a body moved along varies from one to the next.
bool MovedFrom(const GVector& a, const GVector& b) {
    return (std::fabs(a.x - b.x) >= kMoveEpsilon) | (std::fabs(a.y - b.y) >= kMoveEpsilon) |
           (std::fabs(a.z - b.z) >= kMoveEpsilon);
}

bool Moved(const GameEntity& actor) {
    return MovedFrom(actor.GetPos(), actor.GetLastPos());
}

bool MasslessMass(float mass) {
    return std::fabs(mass) <= kMoveEpsilon;
}

bool Massless(const GameEntity& actor) {
    return MasslessMass(actor.GetMass());
}

GameEntity* EntityAt(const EntityList& list, int32_t slot) {
    EntityRecord* record = list.At(slot);
    return record ? record->entity : nullptr;
}

GameEntity* Resolve(const EntityList& list, uint16_t index, uint16_t serial) {
    EntityRecord* record = list.At(index);
    return record && serial != 0 && record->serial == serial ? record->entity : nullptr;
}

SweepBodyOf gBodyOf = nullptr;
bool gSweepBodies = true;

// The entity's body by its class; whether it is one now also takes its look.
bool BodyOf(GameEntity& entity, SweepBody& body) {
    return gSweepBodies && gBodyOf && gBodyOf(entity, body);
}

bool LiveBodyOf(GameEntity& entity, SweepBody& body) {
    return BodyOf(entity, body) && !IsSolidLook(body);
}

// The radius a body shows the other in a contact between the two.
float ShownRadius(const SweepBody& body, const SweepBody& other) {
    return body.peerRadius && other.peerRadius ? *body.peerRadius : *body.radius;
}

// A list's entities with their bodies by class, kept while the list holds
// the same records: a client sweeps every copy against the whole list each
// frame, and finding each entity and its class anew is most of that work.
// An entity keeps its class and its fields' places for as long as its record
// is listed, and leaves with the record.
class ListBodies {
public:
    struct Entry {
        GameEntity* entity;
        SweepBody body;
        bool isBody;
    };
    const std::vector<Entry>& Of(const EntityList& list) {
        Kept& k = kept_[0].list == &list ? kept_[0] : kept_[1].list == &list ? kept_[1] : kept_[next_++ & 1];
        if (k.list != &list || k.identity != list.Identity() || k.changes != list.Changes() || k.bodyOf != gBodyOf) {
            k.list = &list;
            k.identity = list.Identity();
            k.changes = list.Changes();
            k.bodyOf = gBodyOf;
            k.entries.clear();
            for (int32_t slot = 0; slot < list.Count(); ++slot) {
                GameEntity* entity = EntityAt(list, slot);
                if (!entity) continue;
                Entry e{entity, {}, false};
                e.isBody = gBodyOf && gBodyOf(*entity, e.body);
                k.entries.push_back(e);
            }
        }
        return k.entries;
    }

private:
    struct Kept {
        const EntityList* list = nullptr;
        uint64_t identity = 0, changes = 0;
        SweepBodyOf bodyOf = nullptr;
        std::vector<Entry> entries;
    };
    Kept kept_[2];
    uint32_t next_ = 0;
};

// The nearest other actor touching this one, skipping light actors already
// paired with it. Two bodies are measured in place, as the entity would.
GameEntity* FindActorContact(GameEntity& actor, const EntityList& list, const TouchPairList& pairs, float massFloor,
                             float& distance, GVector& point) {
    GameEntity* contact = nullptr;
    distance = kTraceNoHit;
    SweepBody mine{};
    const bool moverBody = LiveBodyOf(actor, mine);
    thread_local ListBodies kept;
    auto ask = [&](GameEntity* other) {
        if (!other->CollidesWithActors() || other->GetMass() < massFloor) return;
        float d = kTraceNoHit;
        GVector p{0, 0, 0};
        if (!other->TouchActor(actor, d, p) || d >= distance) return;
        if (other->GetMass() < kHeavyMass && pairs.IsTouchPairRecorded(&actor, *other)) return;
        contact = other;
        distance = d;
        point = p;
    };
    if (!moverBody) {
        for (int32_t slot = 0; slot < list.Count(); ++slot) {
            GameEntity* other = EntityAt(list, slot);
            if (other && other != &actor) ask(other);
        }
        return contact;
    }
    for (const ListBodies::Entry& e : kept.Of(list)) {
        GameEntity* other = e.entity;
        if (other == &actor) continue;
        if (!e.isBody || IsSolidLook(e.body)) {
            ask(other);
            continue;
        }
        const SweepBody& theirs = e.body;
        const float r1 = ShownRadius(theirs, mine), r2 = ShownRadius(mine, theirs);
        // Most bodies are out of reach across the ground, which their place
        // and radius tell before their other fields are read. Padded, so
        // that rounding cannot rule out a body the full test would take.
        const float dx = theirs.pos->x - mine.pos->x, dz = theirs.pos->z - mine.pos->z;
        if (dx * dx + dz * dz > (r1 + r2) * (r1 + r2) * 1.001f + 0.01f) continue;
        float d = kTraceNoHit;
        if (!UprightCylindersTouch(*theirs.pos, *theirs.heightUp, *theirs.heightDown, *mine.pos, r1, r2, d) ||
            d >= distance || !*theirs.collidesWithActors || *theirs.mass < massFloor)
            continue;
        if (*theirs.mass < kHeavyMass && pairs.IsTouchPairRecorded(&actor, *other)) continue;
        contact = other;
        distance = d;
        point = UprightContact(*theirs.pos, *mine.pos, r2);
    }
    return contact;
}

// The server's actors as one collision pass sweeps them, in slot order, with
// the sizes, masses and switches of the plain bodies among them by value.
// Nothing the sweep calls adds or removes an actor or changes those, only
// places, so they and the heaviest mass hold for the pass. The plain bodies'
// places on the ground are also kept side by side, for a first test of every
// body at once; the sweep renews them after every push it makes (a push
// moves only the two actors it names).
struct SweepEntry {
    GameEntity* entity;
    const GVector* pos; // null for an entity that is no plain body
    float radius, up, down, mass;
    bool collides;
    const SweepBody* body; // the entity's fields, null for an entity that is no body
    uint32_t handle;       // as the touch pairs take it
    uint32_t index;        // in the pass's entries
};

bool gSweepCells = true;

struct SweepActors {
    void Fill(const EntityList& list) {
        heaviest = -kTraceNoHit;
        indexed = gSweepCells;
        placed = false;
        mirroring = false;
        boundFor = std::nanf("");
        allPlain = true;
        const std::vector<Shape>& kept = ShapesOf(list);
        entriesOf = shapesBuilt;
        // Field by field in place: an entry built aside and copied in is
        // read back wider than it was written, and waits for its stores.
        entries.resize(kept.size());
        for (size_t i = 0; i < kept.size(); ++i) {
            const Shape& s = kept[i];
            const SweepBody& b = s.body;
            SweepEntry& e = entries[i];
            e.entity = s.entity;
            e.handle = TouchPairList::HandleBits(s.entity);
            e.index = static_cast<uint32_t>(i);
            // A body is an actor, whose mass is its field.
            if (s.isBody && !IsSolidLook(b) && !b.peerRadius) {
                e.pos = b.pos;
                e.radius = *b.radius;
                e.up = *b.heightUp;
                e.down = *b.heightDown;
                e.mass = *b.mass;
                e.collides = *b.collidesWithActors != 0;
                e.body = &b;
                heaviest = std::max(heaviest, *b.mass);
            } else {
                allPlain = false;
                e.pos = nullptr;
                e.radius = e.up = e.down = e.mass = 0;
                e.collides = false;
                e.body = s.isBody ? &b : nullptr;
                heaviest = std::max(heaviest, s.isBody ? *b.mass : s.entity->GetMass());
            }
        }
    }
    // The lookup and the places on the ground, from the places the bodies
    // hold now. Wanted only once a sweep runs, and nothing moves before the first one.
    void Place(const TouchPairList& pairs) {
        if (placed) return;
        placed = true;
        // An entry for each shape in turn: the same shapes, the same lookup.
        if (lookupOf != entriesOf) {
            FillLookup();
            lookupOf = entriesOf;
        }
        if (!indexed) return;
        // Padded to whole blocks of eight, which no search reports.
        const size_t padded = (entries.size() + 7) & ~size_t{7};
        groundX.assign(padded, kFarAway);
        groundZ.assign(padded, kFarAway);
        reach.assign(padded, 0.0f);
        bound.resize(padded);
        const size_t words = (entries.size() + 63) / 64;
        light.assign(words, 0);
        bool sameHandles = handlesDistinct;
        for (size_t i = 0; i < entries.size(); ++i) {
            const SweepEntry& e = entries[i];
            sameHandles &= e.handle == lookupHandles[i];
            if (e.pos && e.mass < kHeavyMass) light[i / 64] |= uint64_t{1} << i % 64;
            // A place that is not a number is out of reach of no test: the
            // entity is asked, as every entity that is no plain body.
            groundX[i] = e.pos ? e.pos->x : std::nanf("");
            groundZ[i] = e.pos ? e.pos->z : std::nanf("");
            reach[i] = e.pos ? e.radius : 0.0f;
        }
        near.resize(words);
        // The mirror starts from an empty list: pairs recorded before the pass are only in the list.
        mirroring = sameHandles && pairs.Count() == 0;
        mirrorGeneration = pairs.Generation();
        mirrored = 0;
        if (mirroring) paired.assign(entries.size() * words, 0);
    }
    // After the pass's pair list gained the pair of the two entries (b null
    // for the world and a): the mirror takes it. A pair gained any other way
    // ends the mirror for the pass.
    void NotePair(const TouchPairList& pairs, const SweepEntry* a, const SweepEntry* b) {
        if (!mirroring) return;
        if (!a || pairs.Generation() != mirrorGeneration || pairs.Count() != mirrored + 1) {
            mirroring = false;
            return;
        }
        ++mirrored;
        if (!b) return;
        const size_t words = near.size();
        paired[a->index * words + b->index / 64] |= uint64_t{1} << b->index % 64;
        paired[b->index * words + a->index / 64] |= uint64_t{1} << a->index % 64;
    }
    void EndMirror() { mirroring = false; }
    // The plain bodies lighter than heavy that are recorded as touching the
    // entry, as bits in slot order; null when the mirror does not hold the list's pairs.
    const uint64_t* PairedLight(const TouchPairList& pairs, uint32_t index) {
        if (!mirroring) return nullptr;
        if (pairs.Generation() != mirrorGeneration || pairs.Count() != mirrored) {
            mirroring = false;
            return nullptr;
        }
        const size_t words = near.size();
        uint64_t* row = paired.data() + index * words;
        for (size_t w = 0; w < words; ++w)
            pairedLight[w] = row[w] & light[w];
        return pairedLight.data();
    }
    // After a push: the entity's body is kept at its new place.
    // Its entry is given when the caller has it.
    void Moved(const GameEntity& entity, const SweepEntry* own = nullptr) {
        if (!indexed || !placed) return;
        const uint32_t i = own ? own->index : IndexOf(entity);
        if (i == kNotListed || !entries[i].pos) return;
        SetGround(i, entries[i].pos->x, entries[i].pos->z);
    }
    // The entries a plain mover of the radius at the point may touch, as bits
    // in slot order (one word for each 64 entries), with every entity that is
    // no plain body. False when the search reads every entry instead.
    bool Near(const GVector& pos, float radius, uint64_t* bits) {
        if (!indexed || !placed) return false;
        const size_t count = entries.size();
        if (!(radius == boundFor)) FillBounds(radius);
        for (size_t block = 0; block < count; block += 64) {
            const size_t size = std::min<size_t>(64, count - block);
            bits[block / 64] = ~FarBits(pos, block, (size + 7) & ~size_t{7}) & LowBits(size);
        }
        return true;
    }

    // The nearest plain body touching the plain mover of the entry, skipping
    // the light ones already paired with it, in a pass of plain bodies only:
    // the general search's answer. False, with nothing found, when the
    // search must read every entry instead (no first test, or no mirror).
    bool NearestPlain(const SweepEntry& own, const TouchPairList& pairs, float massFloor, const SweepEntry*& nearest,
                      float& best) {
        nearest = nullptr;
        best = kTraceNoHit;
        if (!indexed || !placed || !mirroring) return false;
        if (pairs.Generation() != mirrorGeneration || pairs.Count() != mirrored) {
            mirroring = false;
            return false;
        }
        if (!(own.radius == boundFor)) FillBounds(own.radius);
        const size_t count = entries.size(), words = near.size();
        for (size_t word = 0; word < words; ++word) {
            const size_t first = word * 64, size = std::min<size_t>(64, count - first);
            // The first test before the rest is read: little is then held across its call.
            uint64_t bits = ~FarBits(*own.pos, first, (size + 7) & ~size_t{7}) & LowBits(size);
            bits &= ~(paired[own.index * words + word] & light[word]);
            if (own.index / 64 == word) bits &= ~(uint64_t{1} << own.index % 64);
            const GVector m = *own.pos;
            const float radius = own.radius;
            for (; bits; bits &= bits - 1) {
                const SweepEntry& e = entries[first + std::countr_zero(bits)];
                float d = kTraceNoHit;
                if (!(UprightCylindersTouch(*e.pos, e.up, e.down, m, e.radius, radius, d) & e.collides &
                      !(e.mass < massFloor)) ||
                    d >= best)
                    continue;
                nearest = &e;
                best = d;
            }
        }
        return true;
    }

    // The entity's entry of this pass, null when it is not listed.
    const SweepEntry* EntryOf(const GameEntity& entity) const {
        const uint32_t i = placed ? IndexOf(entity) : kNotListed;
        return i == kNotListed ? nullptr : &entries[i];
    }

    std::vector<SweepEntry> entries;
    float heaviest = -kTraceNoHit;
    // Every entry is a plain body: nothing the sweeps call then moves any
    // body but the one it names, nor the world.
    bool allPlain = false;
    mutable std::vector<uint64_t> near; // a search's bits

private:
    // An entity of the list with its body by class, which holds while the
    // list holds the same records (see ListBodies); only the fields it points
    // at are read anew each pass.
    struct Shape {
        GameEntity* entity;
        SweepBody body;
        bool isBody;
    };
    const std::vector<Shape>& ShapesOf(const EntityList& list) {
        if (shapesList != &list || shapesIdentity != list.Identity() || shapesChanges != list.Changes() ||
            shapesBodyOf != gBodyOf || shapesBodies != gSweepBodies) {
            shapesList = &list;
            shapesIdentity = list.Identity();
            shapesChanges = list.Changes();
            shapesBodyOf = gBodyOf;
            shapesBodies = gSweepBodies;
            ++shapesBuilt;
            shapes.clear();
            for (int32_t slot = 0; slot < list.Count(); ++slot) {
                GameEntity* entity = EntityAt(list, slot);
                if (!entity) continue;
                Shape s{entity, {}, false};
                s.isBody = BodyOf(*entity, s.body);
                shapes.push_back(s);
            }
        }
        return shapes;
    }

    // Which build of the shapes the entries and the lookup were made from.
    uint64_t shapesBuilt = 0, entriesOf = 0, lookupOf = ~uint64_t{0};

    static constexpr uint32_t kNotListed = UINT32_MAX;
    static size_t HashOf(const GameEntity* entity) {
        return static_cast<size_t>((reinterpret_cast<uintptr_t>(entity) >> 4) * 0x9E3779B97F4A7C15ull >> 32);
    }
    void FillLookup() {
        size_t size = 16;
        while (size < entries.size() * 2)
            size *= 2;
        lookup.assign(size, {nullptr, kNotListed});
        lastAsked = nullptr;
        for (size_t i = 0; i < entries.size(); ++i) {
            size_t at = HashOf(entries[i].entity) & (size - 1);
            while (lookup[at].first)
                at = (at + 1) & (size - 1);
            lookup[at] = {entries[i].entity, static_cast<uint32_t>(i)};
        }
        // The pair list knows entities by their handles: a mirror of its
        // pairs by entry holds only while no two entries share a handle and
        // none shares the world's.
        lookupHandles.clear();
        for (const SweepEntry& e : entries)
            lookupHandles.push_back(e.handle);
        std::vector<uint32_t> sorted = lookupHandles;
        std::sort(sorted.begin(), sorted.end());
        handlesDistinct = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end() &&
                          (sorted.empty() || sorted.front() != 0);
        pairedLight.resize((entries.size() + 63) / 64);
    }
    std::vector<uint32_t> lookupHandles;
    bool handlesDistinct = false;
    // A sweep asks for the same entity many times running.
    uint32_t IndexOf(const GameEntity& entity) const {
        if (&entity == lastAsked) return lastIndex;
        const size_t mask = lookup.size() - 1;
        uint32_t index = kNotListed;
        for (size_t at = HashOf(&entity) & mask; lookup[at].first; at = (at + 1) & mask)
            if (lookup[at].first == &entity) {
                index = lookup[at].second;
                break;
            }
        lastAsked = &entity;
        lastIndex = index;
        return index;
    }
    mutable const GameEntity* lastAsked = nullptr;
    mutable uint32_t lastIndex = kNotListed;

    // The far bound of every entry for a mover of the radius: the same sums
    // as the touch test's padding, kept while movers of that radius search.
    void FillBounds(float radius) {
        boundFor = radius;
        for (size_t i = 0; i < bound.size(); ++i) {
            const float r = reach[i] + radius;
            bound[i] = r * r * 1.001f + 0.01f;
        }
    }
    std::vector<float> bound;
    float boundFor = 0.0f;

    static constexpr float kFarAway = 1e30f;
    static uint64_t LowBits(size_t n) { return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1; }
    // Bits of the n entries from the first (a multiple of four) that lie surely
    // out of the mover's reach on the ground: the touch test's distance,
    // beyond its bound padded against rounding. A comparison with a value that
    // is not a number rules nothing out, as in the touch test.
    // The bounds are those of the mover's radius (FillBounds); n is a multiple of eight.
    uint64_t FarBits(const GVector& pos, size_t first, size_t n) const {
        uint64_t far = 0;
        const float* xs = groundX.data() + first;
        const float* zs = groundZ.data() + first;
        const float* bs = bound.data() + first;
#if defined(__SSE2__)
        const __m128 px = _mm_set1_ps(pos.x), pz = _mm_set1_ps(pos.z);
        const auto farOf = [&](size_t i) {
            const __m128 dx = _mm_sub_ps(_mm_loadu_ps(xs + i), px);
            const __m128 dz = _mm_sub_ps(_mm_loadu_ps(zs + i), pz);
            const __m128 d2 = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dz, dz));
            return static_cast<uint32_t>(_mm_movemask_ps(_mm_cmpgt_ps(d2, _mm_loadu_ps(bs + i))));
        };
        for (size_t i = 0; i < n; i += 8)
            far |= uint64_t{farOf(i) | farOf(i + 4) << 4} << i;
#else
        for (size_t i = 0; i < n; ++i) {
            const float dx = xs[i] - pos.x, dz = zs[i] - pos.z;
            far |= uint64_t{dx * dx + dz * dz > bs[i]} << i;
        }
#endif
        return far;
    }

    // An entry's place on the ground, written as the whole block of four
    // that FarBits reads: a narrower store the next search reads back wider
    // waits for it to reach the cache, and a search follows every push.
    void SetGround(size_t i, float x, float z) {
#if defined(__SSE2__)
        alignas(16) static constexpr uint32_t kLanes[4][4] = {
            {~0u, 0, 0, 0}, {0, ~0u, 0, 0}, {0, 0, ~0u, 0}, {0, 0, 0, ~0u}};
        const __m128 lane = _mm_load_ps(reinterpret_cast<const float*>(kLanes[i % 4]));
        float* xs = groundX.data() + (i & ~size_t{3});
        float* zs = groundZ.data() + (i & ~size_t{3});
        _mm_storeu_ps(xs, _mm_or_ps(_mm_andnot_ps(lane, _mm_loadu_ps(xs)), _mm_and_ps(lane, _mm_set1_ps(x))));
        _mm_storeu_ps(zs, _mm_or_ps(_mm_andnot_ps(lane, _mm_loadu_ps(zs)), _mm_and_ps(lane, _mm_set1_ps(z))));
#else
        groundX[i] = x;
        groundZ[i] = z;
#endif
    }
    std::vector<float> groundX, groundZ, reach; // an entry's place on the ground and radius
    // The plain bodies lighter than heavy, which a recorded pair rules out.
    std::vector<uint64_t> light;
    // The pass's touch pairs between entries, a row of bits for each entry,
    // kept in step with the pair list while every pair it gains is noted
    // here: a search then drops the paired light bodies at once.
    std::vector<uint64_t> paired, pairedLight;
    bool mirroring = false;
    uint32_t mirrorGeneration = 0;
    int mirrored = 0;
    bool indexed = false, placed = false;
    std::vector<Shape> shapes;
    const EntityList* shapesList = nullptr;
    uint64_t shapesIdentity = 0, shapesChanges = 0;
    SweepBodyOf shapesBodyOf = nullptr;
    bool shapesBodies = false;
    std::vector<std::pair<const GameEntity*, uint32_t>> lookup;
};

// Set while a collision pass sweeps.
SweepActors* gSweep = nullptr;

// FindActorContact over the pass's actors: plain bodies against a plain mover
// are measured in place, every other pair asks the entity.
// The mover's own entry, when it has one, is given.
const SweepEntry* FindSweptContact(GameEntity& actor, const SweepEntry* own, SweepActors& sweep,
                                   const TouchPairList& pairs, float massFloor, float& distance, GVector& point) {
    distance = kTraceNoHit;
    if (sweep.heaviest < massFloor) return nullptr;
    // The usual search, a plain mover among plain bodies only, without the general one's setup.
    if (own && own->pos && sweep.allPlain) {
        const SweepEntry* nearest = nullptr;
        if (sweep.NearestPlain(*own, pairs, massFloor, nearest, distance)) {
            // Two plain bodies part by their places alone, so their contact point is not worked out.
            if (nearest) point = {0, 0, 0};
            return nearest;
        }
    }
    // A listed mover's entry tells whether it is a plain body; its place is read now.
    bool plainMover = false;
    GVector moverPos{0, 0, 0};
    float moverRadius = 0.0f;
    const uint32_t moverHandle = own ? own->handle : TouchPairList::HandleBits(&actor);
    if (own) {
        plainMover = own->pos != nullptr;
        if (plainMover) {
            moverPos = *own->pos;
            moverRadius = own->radius;
        }
    } else {
        SweepBody mine{};
        plainMover = LiveBodyOf(actor, mine) && !mine.peerRadius;
        moverPos = plainMover ? *mine.pos : GVector{0, 0, 0};
        moverRadius = plainMover ? *mine.radius : 0.0f;
    }
    const SweepEntry* nearest = nullptr;
    float best = kTraceNoHit;
    GVector bestPoint{0, 0, 0};
    // A touching entry, or one to ask, taken in slot order: the nearest wins, the first among equals.
    auto offer = [&](const SweepEntry& e, float d) {
        if (plainMover && e.pos) {
            if (d >= best) return;
            if (e.mass < kHeavyMass && pairs.IsTouchPairRecorded(moverHandle, e.handle)) return;
        } else {
            GameEntity* other = e.entity;
            if (!other->CollidesWithActors() || other->GetMass() < massFloor) return;
            GVector p{0, 0, 0};
            if (!other->TouchActor(actor, d, p) || d >= best) return;
            if (other->GetMass() < kHeavyMass && pairs.IsTouchPairRecorded(&actor, *other)) return;
            bestPoint = p;
        }
        nearest = &e;
        best = d;
    };
    const SweepEntry* const entries = sweep.entries.data();
    const size_t count = sweep.entries.size();
    if (plainMover && sweep.Near(moverPos, moverRadius, sweep.near.data())) {
        // The mover itself is always near.
        if (own) sweep.near[own->index / 64] &= ~(uint64_t{1} << own->index % 64);
        const size_t words = sweep.near.size();
        // Light bodies already paired with the mover are passed over at once.
        const uint64_t* paired = own ? sweep.PairedLight(pairs, own->index) : nullptr;
        for (size_t word = 0; word < words; ++word) {
            uint64_t near = sweep.near[word];
            if (paired) near &= ~paired[word];
            for (; near; near &= near - 1) {
                const SweepEntry& e = entries[word * 64 + std::countr_zero(near)];
                if (e.entity == &actor) continue;
                float d = kTraceNoHit;
                if (e.pos && !(UprightCylindersTouch(*e.pos, e.up, e.down, moverPos, e.radius, moverRadius, d) &
                               e.collides & !(e.mass < massFloor)))
                    continue;
                if (paired && e.pos) {
                    if (d >= best) continue;
                    nearest = &e;
                    best = d;
                    continue;
                }
                offer(e, d);
            }
        }
    } else {
        // In blocks of 64: first every plain body's touch, without branches,
        // then the touching ones and the other entities in slot order, as one scan would.
        for (size_t block = 0; block < count; block += 64) {
            const size_t size = std::min<size_t>(64, count - block);
            uint64_t ask = 0;
            float gaps[64];
            for (size_t i = 0; i < size; ++i) {
                const SweepEntry& e = entries[block + i];
                bool keep = e.entity != &actor;
                float d = kTraceNoHit;
                if (plainMover && e.pos)
                    keep &= UprightCylindersTouch(*e.pos, e.up, e.down, moverPos, e.radius, moverRadius, d) &
                            e.collides & !(e.mass < massFloor);
                gaps[i] = d;
                ask |= uint64_t{keep} << i;
            }
            for (; ask; ask &= ask - 1) {
                const int i = std::countr_zero(ask);
                offer(entries[block + i], gaps[i]);
            }
        }
    }
    if (!nearest) return nullptr;
    distance = best;
    // Two plain bodies part by their places alone, so their contact point is not worked out.
    point = plainMover && nearest->pos ? GVector{0, 0, 0} : bestPoint;
    return nearest;
}

struct Contacts {
    float worldDistance = kTraceNoHit;
    GVector worldPoint{0, 0, 0};
    GameEntity* actor = nullptr;
    float distance = kTraceNoHit;
    GVector point{0, 0, 0};
    // In a pass: the mover's entry and the contact's, when listed.
    const SweepEntry* own = nullptr;
    const SweepEntry* contact = nullptr;
};

// One sweep pass's contacts: the world's and the nearest actor's.
Contacts FindContacts(GameEntity& actor, const EntityList* list, const TouchPairList& pairs, float massFloor) {
    Contacts c;
    if (actor.CollidesWithWorld() && !actor.TestWorldCylinder(c.worldDistance, c.worldPoint))
        c.worldDistance = kTraceNoHit;
    if (actor.CollidesWithActors() && list)
        c.actor = FindActorContact(actor, *list, pairs, massFloor, c.distance, c.point);
    return c;
}

// The mover's world contact where it stands, kTraceNoHit when it touches
// nothing or does not collide with the world. A plain body is tested as its
// class makes it, with the sizes its entry holds for the pass: the box of its
// radius from its lower height to its upper one.
float WorldContact(GameEntity& actor, const SweepEntry* own, GVector& point) {
    float distance = kTraceNoHit;
    const bool plain = own && own->pos;
    if (!(plain ? *own->body->collidesWithWorld != 0 : actor.CollidesWithWorld())) return distance;
    const int touch = plain ? TheWorldCollision().BoxTest(*own->pos, own->radius, own->down, own->up,
                                                          kTraceContentMask, distance, point)
                            : actor.TestWorldCylinder(distance, point);
    return touch ? distance : kTraceNoHit;
}

// The mover's entry is given when the caller has it. A plain mover whose
// world test where it stands is known to find nothing skips it.
Contacts FindContacts(GameEntity& actor, SweepActors& sweep, const TouchPairList& pairs, float massFloor,
                      const SweepEntry* own, bool worldClear) {
    Contacts c;
    if (!own) own = sweep.EntryOf(actor);
    const bool plain = own && own->pos;
    if (!(plain && worldClear)) c.worldDistance = WorldContact(actor, own, c.worldPoint);
    // Most sweeps after a push look only for the world and heavy actors, of which a pass mostly has none.
    c.own = own;
    if (sweep.heaviest >= massFloor && (plain ? own->collides : actor.CollidesWithActors())) {
        c.contact = FindSweptContact(actor, own, sweep, pairs, massFloor, c.distance, c.point);
        c.actor = c.contact ? c.contact->entity : nullptr;
    }
    return c;
}

// Where the mover stands: a plain body's place is read in place.
GVector PlaceOf(const GameEntity& actor, const SweepEntry* own) {
    return own && own->pos ? *own->pos : actor.GetPos();
}

GVector AwayFrom(const GVector& from, const GVector& to) {
    GVector dir;
    to.Subtract(from, dir);
    return UnitOf(dir);
}

// The pair of the world and the mover, by the handle its entry keeps.
// The pass's sweep, when there is one, is told of a new pair.
void RecordWorldTouch(TouchPairList& pairs, const SweepEntry* own, GameEntity& actor, SweepActors* sweep) {
    if ((own ? pairs.Record(0, own->handle) : pairs.Record(nullptr, actor)) && sweep)
        sweep->NotePair(pairs, own, nullptr);
}

// A pass's sweep that can meet only the world, no actor of the pass being
// as heavy as its floor: the general sweep's passes with no actor contact.
// The mover's entry is given when the caller has it. True when it ends
// where its world test finds nothing (so another would end at once).
bool SweepWorldOnly(GameEntity& actor, const SweepEntry* own, SweepActors& sweep, TouchPairList& pairs) {
    if (!own) own = sweep.EntryOf(actor);
    for (int pass = 0; pass < kSweepPasses; ++pass) {
        GVector worldPoint{0, 0, 0};
        const float worldDistance = WorldContact(actor, own, worldPoint);
        if (worldDistance == kTraceNoHit) return true;
        if (pass == 0) RecordWorldTouch(pairs, own, actor, &sweep);
        actor.PushOut(worldDistance, worldPoint, AwayFrom(worldPoint, PlaceOf(actor, own)));
        sweep.Moved(actor, own);
    }
    return false;
}

bool SameBits(const GVector& a, const GVector& b) {
    uint32_t x[3], y[3];
    std::memcpy(x, &a, sizeof x);
    std::memcpy(y, &b, sizeof y);
    return ((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2])) == 0;
}

using SweepFn = void (*)(GameEntity&, int, float);

// The stepping shared by both moves: mPos is at the target on entry and the
// distance is measured from mLastPos.
void StepTowards(GameEntity& actor, const GVector& target, float d2, SweepFn sweep) {
    const float radius = actor.GetBoundRadius();
    const float h2 = radius * radius * 0.25f;
    if (d2 <= h2) {
        sweep(actor, 0, 0.0f);
        return;
    }
    const int steps = static_cast<int>(std::sqrt(d2) / (radius * 0.5f)) + 2;
    actor.SetPos(actor.GetLastPos());
    float remaining = d2;
    for (int i = 0; i < steps; ++i) {
        GVector pos = actor.GetPos();
        GVector dir = AwayFrom(pos, target);
        GVector step;
        dir.Scale(std::sqrt(std::min(h2, remaining)), step);
        pos.AddInPlace(step);
        actor.SetPos(pos);
        sweep(actor, 0, 0.0f);
        GVector left;
        target.Subtract(actor.GetPos(), left);
        remaining = left.LengthSquared();
        if (remaining < kMoveEpsilon) {
            actor.SetPos(target);
            return;
        }
    }
}

template <class Contact> int PushOutOfWorld(const GVector& position, float radius, GVector& point, Contact contact) {
    GVector work = position;
    bool pushed = false;
    for (int pass = 0; pass < 4; ++pass) {
        float d2 = kTraceNoHit;
        GVector at{0, 0, 0};
        if (!contact(work, radius, d2, at)) return pushed ? 1 : 0;
        GVector dir = AwayFrom(at, work), step;
        dir.Scale(radius - std::sqrt(d2) + 0.001f, step);
        work.AddInPlace(step);
        point = work;
        pushed = true;
    }
    return 2;
}

} // namespace

void SetSweepBodyOf(SweepBodyOf bodyOf) {
    gBodyOf = bodyOf;
}

void SetSweepCells(bool on) {
    gSweepCells = on;
}

void SetSweepBodies(bool on) {
    gSweepBodies = on;
}

uint32_t TouchPairList::HandleBits(const GameEntity* entity) {
    const Handle h = HandleOf(entity);
    return h.index | uint32_t{h.serial} << 16;
}

uint64_t TouchPairList::Key(const GameEntity* first, const GameEntity& second) {
    return KeyOf(HandleBits(first), HandleBits(&second));
}

bool TouchPairList::Contains(uint64_t key) const {
    for (uint32_t slot = SlotOf(key);; slot = (slot + 1) % kSetSlots) {
        if (stamps_[slot] != stamp_) return false;
        if (keys_[slot] == key) return true;
    }
}

bool TouchPairList::IsTouchPairRecorded(const GameEntity* first, const GameEntity& second) const {
    return Contains(Key(first, second));
}

bool TouchPairList::Record(uint32_t first, uint32_t second) {
    if (count_ >= kMaxPairs) return false;
    const uint64_t key = KeyOf(first, second);
    // One probe: the pair's slot, or the free slot where it goes.
    uint32_t slot = SlotOf(key);
    for (; stamps_[slot] == stamp_; slot = (slot + 1) % kSetSlots)
        if (keys_[slot] == key) return false;
    stamps_[slot] = stamp_;
    keys_[slot] = key;
    pairs_[count_++] = {static_cast<uint16_t>(first), static_cast<uint16_t>(first >> 16),
                        static_cast<uint16_t>(second), static_cast<uint16_t>(second >> 16)};
    return true;
}

bool TouchPairList::Record(const GameEntity* first, const GameEntity& second) {
    const uint64_t key = Key(first, second);
    if (count_ >= kMaxPairs || Contains(key)) return false;
    uint32_t slot = SlotOf(key);
    while (stamps_[slot] == stamp_)
        slot = (slot + 1) % kSetSlots;
    stamps_[slot] = stamp_;
    keys_[slot] = key;
    const Handle a = HandleOf(first), b = HandleOf(&second);
    pairs_[count_++] = {a.index, a.serial, b.index, b.serial};
    return true;
}

TouchPairList& ServerTouchPairs() {
    static TouchPairList pairs;
    return pairs;
}

TouchPairList& ClientTouchPairs() {
    static TouchPairList pairs;
    return pairs;
}

void ServerMoveEntity(GameEntity& actor, const GVector& target) {
    const GVector old = actor.GetPos();
    actor.SetPos(target);
    if (actor.CollidesWithActors() || actor.CollidesWithWorld()) {
        GVector diff;
        target.Subtract(actor.GetLastPos(), diff);
        const float d2 = diff.LengthSquared();
        if (d2 > kJumpSquared) actor.SetLastPos(old);
        if (d2 <= kMoveEpsilon || actor.GetBoundRadius() <= 0.0f) {
            if (actor.GetRenderMode() == 2 && AngleChanged(actor)) ServerSweepCollide(actor, 0, 0.0f);
        } else {
            // After a jump the steps start from the old position.
            GVector from;
            target.Subtract(actor.GetLastPos(), from);
            StepTowards(actor, target, from.LengthSquared(), ServerSweepCollide);
        }
    }
    const GVector final = actor.GetPos();
    actor.SetPos(old);
    actor.MoveBy(final);
}

namespace {

bool SweepFull(GameEntity& actor, int depth, float massFloor, const SweepEntry* own);

// The depth limit first; then a pass's sweep whose floor no actor of the
// pass reaches meets only the world, and ends at once where the mover is
// known to be clear of it. The mover's entry of the pass is given when the
// caller has it. True when the sweep ends where the mover's world test
// finds nothing.
inline bool SweepAt(GameEntity& actor, int depth, float massFloor, const SweepEntry* own = nullptr,
                    bool worldClear = false) {
    if (depth > kMaxSweepDepth) {
        DebugPrint("Limiting collision detection recursion to %d", depth);
        return false;
    }
    if (gSweep && gSweep->heaviest < massFloor) {
        if (worldClear && gSweep->allPlain) return true;
        return SweepWorldOnly(actor, own, *gSweep, ServerTouchPairs());
    }
    return SweepFull(actor, depth, massFloor, own);
}

// Out of line: the recursion's world-only sweeps skip its frame. Among plain
// bodies a push moves only the bodies it names, so a body's world test is
// known to find nothing while it stays where a sweep of it ended clear.
__attribute__((noinline)) bool SweepFull(GameEntity& actor, int depth, float massFloor, const SweepEntry* own) {
    EntityServerGame* server = TheServerGame();
    TouchPairList& pairs = ServerTouchPairs();
    bool worldClear = false;
    for (int pass = 0; pass < kSweepPasses; ++pass) {
        const Contacts c = gSweep ? FindContacts(actor, *gSweep, pairs, massFloor, own, worldClear)
                                  : FindContacts(actor, server ? &server->ActorList() : nullptr, pairs, massFloor);
        worldClear = false;
        const float worldDistance = c.worldDistance, distance = c.distance;
        const GVector worldPoint = c.worldPoint, point = c.point;
        GameEntity* contact = c.actor;
        if (!contact && worldDistance == kTraceNoHit) return true;
        if (!contact || distance > worldDistance) {
            if (pass == 0) RecordWorldTouch(pairs, c.own, actor, gSweep);
            actor.PushOut(worldDistance, worldPoint, AwayFrom(worldPoint, PlaceOf(actor, c.own)));
            if (gSweep) gSweep->Moved(actor, c.own);
            continue;
        }
        if (c.own && c.contact) {
            if (pairs.Record(c.own->handle, c.contact->handle) && gSweep) gSweep->NotePair(pairs, c.own, c.contact);
        } else if (pairs.Record(&actor, *contact) && gSweep) {
            gSweep->EndMirror();
        }
        // A plain body's mass holds for the pass, its entry has it.
        const bool ownPlain = c.own && c.own->pos, contactPlain = c.contact && c.contact->pos;
        if (MasslessMass(ownPlain ? c.own->mass : actor.GetMass()) ||
            MasslessMass(contactPlain ? c.contact->mass : contact->GetMass()))
            continue;
        bool actorClear = false;
        if (massFloor < kHeavyMass) {
            contact->SeparateFrom(actor, distance, point);
            if (gSweep) {
                gSweep->Moved(actor, c.own);
                gSweep->Moved(*contact, c.contact);
            }
            const bool contactClear = SweepAt(*contact, depth + 1, 0.0f, c.contact);
            actorClear = SweepAt(actor, depth + 1, kHeavyMass, c.own);
            SweepAt(*contact, depth + 1, kHeavyMass, c.contact, contactClear);
        }
        const bool plain = c.own && c.own->pos;
        const GVector before = plain ? *c.own->pos : GVector{0, 0, 0};
        actor.PushAwayFrom(*contact);
        if (gSweep) gSweep->Moved(actor, c.own);
        worldClear = SweepAt(actor, depth + 1, kHeavyMass, c.own, actorClear && plain && SameBits(before, *c.own->pos));
    }
    return false;
}

} // namespace

void ServerSweepCollide(GameEntity& actor, int depth, float massFloor) {
    SweepAt(actor, depth, massFloor);
}

void ServerCollisionPass() {
    EntityServerGame* server = TheServerGame();
    if (!server) return;
    static SweepActors sweep;
    sweep.Fill(server->ActorList());
    gSweep = &sweep;
    {
        // The floor traces of the pass's moves, counted when the sweeps are done.
        TraceCountRun rays;
        for (const SweepEntry& entry : sweep.entries) {
            GameEntity* actor = entry.entity;
            if (const SweepBody* b = entry.body) {
                // A body's own fields, as its class answers these questions.
                if (!(*b->collidesWithActors || *b->collidesWithWorld)) continue;
                if (!(MovedFrom(*b->pos, *b->lastPos) ||
                      (*b->renderMode == 2 && std::fabs(*b->yaw - *b->lastYaw) > kMoveEpsilon)))
                    continue;
                sweep.Place(ServerTouchPairs());
                SweepAt(*actor, 0, 0.0f, &entry);
                continue;
            }
            if (!(actor->CollidesWithActors() || actor->CollidesWithWorld())) continue;
            if (Moved(*actor) || (actor->GetRenderMode() == 2 && AngleChanged(*actor))) {
                sweep.Place(ServerTouchPairs());
                ServerSweepCollide(*actor, 0, 0.0f);
            }
        }
    }
    gSweep = nullptr;
    TouchPairList& pairs = ServerTouchPairs();
    const EntityList& main = server->MainList();
    for (int i = 0; i < pairs.Count(); ++i) {
        const TouchPairList::Pair p = pairs.At(i);
        GameEntity* second = Resolve(main, p.secondIndex, p.secondSerial);
        if (p.firstIndex == 0 && p.firstSerial == 0) {
            if (second) second->TouchedWorld();
            continue;
        }
        GameEntity* first = Resolve(main, p.firstIndex, p.firstSerial);
        if (!first || !second) continue;
        first->Touched(*second);
        second->Touched(*first);
    }
    pairs.Clear();
}

void ClientMoveEntity(GameEntity& actor, const GVector& target, bool forceSweep) {
    const GVector old = actor.GetPos();
    actor.SetLastPos(old);
    actor.SetPos(target);
    if (actor.CollidesWithActors() || actor.CollidesWithWorld()) {
        GVector diff;
        target.Subtract(old, diff);
        const float d2 = diff.LengthSquared();
        if (d2 <= kMoveEpsilon || actor.GetBoundRadius() <= 0.0f) {
            if ((actor.GetRenderMode() == 2 && AngleChanged(actor)) || forceSweep) ClientSweepCollide(actor, 0, 0.0f);
        } else {
            StepTowards(actor, target, d2, ClientSweepCollide);
        }
    }
    const GVector final = actor.GetPos();
    actor.SetPos(old);
    actor.MoveTo(final);
}

void ClientSweepCollide(GameEntity& actor, int depth, float massFloor) {
    TouchPairList& pairs = ClientTouchPairs();
    pairs.Clear();
    if (depth > kMaxSweepDepth) {
        DebugPrint("Limiting client collision detection recursion to %d", depth);
        return;
    }
    EntityClientGame* client = TheClientGame();
    for (int pass = 0; pass < kSweepPasses; ++pass) {
        const Contacts c = FindContacts(actor, client ? &client->ActorList() : nullptr, pairs, massFloor);
        const float worldDistance = c.worldDistance, distance = c.distance;
        const GVector worldPoint = c.worldPoint;
        GameEntity* contact = c.actor;
        if (!contact && worldDistance == kTraceNoHit) return;
        if (!contact || distance > worldDistance) {
            actor.PushOutTo(worldDistance, worldPoint, AwayFrom(worldPoint, actor.GetPos()));
            continue;
        }
        pairs.Record(&actor, *contact);
        if (Massless(actor) || Massless(*contact)) continue;
        actor.PushAwayFromTo(*contact);
        ClientSweepCollide(actor, depth + 1, kHeavyMass);
        if (worldDistance < kTraceNoHit) ClientSweepCollide(actor, depth + 1, kHeavyMass);
    }
}

void ComputePushShares(const GameEntity& a, const GameEntity& b, float& shareA, float& shareB) {
    ComputePushShares(a.GetMass(), b.GetMass(), shareA, shareB);
}

int PushBoxOutOfWorld(const GVector& position, float radius, float below, float above, uint32_t mask, GVector& point) {
    return PushOutOfWorld(position, radius, point, [&](const GVector& c, float r, float& d2, GVector& at) {
        return TheWorldCollision().BoxTest(c, r, below, above, mask, d2, at);
    });
}

int PushSphereOutOfWorld(const GVector& position, float radius, GVector& point) {
    return PushOutOfWorld(position, radius, point, [](const GVector& c, float r, float& d2, GVector& at) {
        return TheWorldCollision().SphereTest(c, r, d2, at);
    });
}

float FindOpenHeading(GameEntity& character, const GVector& start, float radius, float below, float above,
                      float& pitch) {
    const float step = radius * 3.5f * 0.083333336f;
    const float heading = character.GetCharHeading();
    EntityServerGame* server = TheServerGame();
    float best = kTraceNoHit;
    GVector bestEnd = start;
    bool found = false;
    for (float h = heading; h < heading + 6.2831855f && best >= 2.0f; h += 0.08726646f) {
        GVector dir{std::sin(h), 0.0f, std::cos(h)};
        GVector pos = start;
        float cost = 0.0f;
        bool abandoned = false;
        for (int i = 0; i < 12; ++i) {
            GVector advance;
            dir.Scale(step, advance);
            pos.AddInPlace(advance);
            // The cost is what the walls and heavy actors take off each step, so
            // the freest heading is the cheapest; the walk itself costs nothing.
            const GVector intended = pos;
            for (int pass = 0; pass < 4; ++pass) {
                bool touched = false;
                GVector pushed;
                if (PushBoxOutOfWorld(pos, radius, below, above, kTraceContentMask, pushed)) {
                    pos = pushed;
                    touched = true;
                }
                if (server) {
                    const EntityList& actors = server->ActorList();
                    for (int32_t slot = 0; slot < actors.Count(); ++slot) {
                        GameEntity* other = EntityAt(actors, slot);
                        if (!other || other == &character || !other->CollidesWithActors() ||
                            other->GetMass() < kHeavyMass)
                            continue;
                        float d = kTraceNoHit;
                        GVector at{0, 0, 0};
                        const int contact = other->TouchCylinder(pos, radius, above, below, d, at);
                        if (!contact) continue;
                        GVector out;
                        other->GetPushOutPoint(out, pos, radius, d, at);
                        pos = out;
                        touched = true;
                    }
                }
                if (!touched) break;
            }
            const float ground = character.GroundDistance(pos, 5000.0f);
            if (ground != kTraceNoHit) pos.y = ground + character.GetHeightOffGround();
            const float dx = pos.x - intended.x, dz = pos.z - intended.z;
            cost += std::sqrt(dx * dx + dz * dz);
            if (cost >= best) {
                abandoned = true;
                break;
            }
            GVector towards{pos.x - start.x, 0.0f, pos.z - start.z};
            if (towards.Normalize() > 0.0f) dir = towards;
        }
        if (abandoned) continue;
        const float rise = std::fabs(pos.y - start.y);
        if (rise > radius * 3.5f) cost += rise;
        if (cost < best) {
            best = cost;
            bestEnd = pos;
            found = true;
        }
    }
    GVector way{bestEnd.x - start.x, 0.0f, bestEnd.z - start.z};
    const float across = way.Normalize();
    pitch = std::clamp(-std::atan2(bestEnd.y - start.y, across), -0.7853982f, 0.7853982f);
    return found && across > 0.0f ? way.YawAngle() : heading;
}

void ActorPhysics::ServerCollisionPass(EntityList&) {
    ::ServerCollisionPass();
}

bool ActorPhysics::TouchActor(GameEntity& actor, GameEntity& other) {
    float distance = kTraceNoHit;
    GVector point{0, 0, 0};
    return other.TouchActor(actor, distance, point) != 0;
}

bool ActorPhysics::Trace(const GVector& start, const GVector& end, uint32_t flags, GameEntity* ignore,
                         GameEntity*& hitEntity) {
    TraceResult result;
    ::Trace(result, start, end, ignore, flags, 0);
    hitEntity = result.hitEntity;
    return result.IsHit();
}
