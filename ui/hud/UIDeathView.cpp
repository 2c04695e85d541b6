/*
 * Runs the camera that takes over once the player is down. The first Update shows the element and
 * strips the HUD; after that a stage machine timed by deadline_ picks a goal place and a goal to
 * look at, and Move eases eye_ and lookTarget_ towards them. Draw has the last word on eye_: it
 * keeps it off walls, stores it in lastEye_ and renders through element 0, so the next Move starts
 * from the corrected place.
 */
#include "ui/hud/UIDeathView.h"

#include <algorithm>
#include <cmath>

#include "engine/GEngine.h"
#include "game/characters/Char.h"
#include "game/entity/GameEntity.h"
#include "platform/constants.h"
#include "ui/hud/HudGame.h"
#include "ui/hud/HudRoot.h"
#include "ui/hud/UIViewElement.h"

namespace {

constexpr uint32_t kSightMask = 0x21009C;
constexpr uint32_t kAllViewers = 0xFFFFFF;
constexpr uint32_t kEventEndMission = 1;
constexpr float kPi = 3.14159265f;
constexpr float kLookReach = 120.0f;
constexpr float kBehind = 96.0f;
constexpr float kAbove = 60.0f;
constexpr float kNoAttackerReach = 72.0f;
constexpr float kNoAttackerTurn = kPi / 6.0f;
constexpr float kNearest = 72.0f;
constexpr float kOrbitRate = kPi / 4.0f;
constexpr float kWidening = 12.0f;
constexpr float kBackOff = 8.0f;
constexpr float kStageTime = 4.0f;
constexpr float kTutorialStageTime = 2.0f;
constexpr float kFadeTime = 5.0f;

// Ids that outlive Reduce. 0 is the view this element renders through and 2 is this element, so
// both must stay; 15, the message log, stays in multiplayer only.
bool Kept(int32_t id, bool multiplayer) {
    return id == 0 || id == 2 || id == 3 || id == 4 || id == 12 || id == 16 || (id >= 25 && id <= 34) ||
           (id == 15 && multiplayer);
}

GVector Add(const GVector& a, const GVector& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
GVector Sub(const GVector& a, const GVector& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
GVector Scale(const GVector& a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
float Length(const GVector& a) {
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}
// About the vertical axis.
GVector Turn(const GVector& v, float a) {
    // Adds a to a heading, where 0 is +z and a quarter turn is +x: (0, 0, 1) turned by pi / 2
    // gives (1, 0, 0).
    return {v.z * std::sin(a) + v.x * std::cos(a), v.y, v.z * std::cos(a) - v.x * std::sin(a)};
}

float Dot(const GVector& a, const GVector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The hit point 8 units back from the surface, on the side the line came from (the traces' normals face
// the segment's start; one turned the other way is turned back).
GVector BackedOff(const GVector& from, const GVector& point, const GVector& normal) {
    const float side = Dot(normal, Sub(from, point)) < 0.0f ? -kBackOff : kBackOff;
    return Add(point, Scale(normal, side));
}

// The hit point backed off against the surface, or false for a clear line.
bool Blocked(const GVector& from, const GVector& to, GameEntity* ignore, GVector* backedOff = nullptr) {
    GVector point{0, 0, 0}, normal{0, 0, 0};
    GameEntity* hit = nullptr;
    if (!TheHudGame().TraceHit(from, to, kSightMask, ignore, point, normal, hit)) return false;
    if (backedOff) *backedOff = BackedOff(from, point, normal);
    return true;
}

// A line that starts inside a solid is never clear.
bool Clear(const GVector& from, const GVector& to, GameEntity* ignore) {
    return !Blocked(from, to, ignore) && !TheHudGame().StartsInSolid(from, to, kSightMask, ignore);
}

} // namespace

UIDeathView::UIDeathView(HudRoot& root, int32_t id) : HudElement(root, id) {
    HudGame& game = TheHudGame();
    tutorial_ = game.IsTutorial() ? 1 : 0;
    eye_ = lastEye_ = startEye_ = root.PlayerEyePoint();
    startTime_ = lastUpdate_ = game.GameTime();
}

void UIDeathView::Reduce() {
    HudGame& game = TheHudGame();
    HudRoot& root = Root();
    // Draw traces from lastEye_, so it has to start at the player's eye and not where an earlier
    // flight ended.
    eye_ = lastEye_ = startEye_ = root.PlayerEyePoint();
    game.SetSkinTint(root.Player(), kAllViewers);
    startTime_ = lastUpdate_ = game.GameTime();
    const bool multiplayer = game.IsMultiplayer();
    for (int32_t id = 0; id <= 120; ++id)
        if (!Kept(id, multiplayer)) root.RemoveElement(id);
    for (int32_t id = 25; id <= 34; ++id)
        if (HudElement* camera = root.FindHudElement(id)) camera->Hide();
    root.SetViewedOfficerConscious(0);
    root.SetZoomFactor(1.0f);
    // A scope's zoom and the compass's route lines would otherwise stay in the camera's picture.
    if (GEngine* engine = game.Engine()) engine->SetCameraZoom(1.0f);
    game.SetDebugLines(nullptr, 0);
}

void UIDeathView::Update() {
    HudRoot& root = Root();
    if (!root.PlayerIsDown()) {
        Hide();
        started_ = false;
        return;
    }
    if (!started_ || !IsVisible()) {
        Show();
        Reduce();
        started_ = true;
    }
    const float now = TheHudGame().GameTime();
    if (tutorial_)
        TutorialSequence(now);
    else
        CameraSequence(now, now - lastUpdate_);
    lastUpdate_ = now;
}

void UIDeathView::AimAhead() {
    HudRoot& root = Root();
    attacker_ = TheHudGame().Attacker(root.Player());
    eye_ = root.PlayerEyePoint();
    float h = 0, p = 0;
    if (const Char* player = root.PlayerChar())
        player->GetAim(h, p);
    else
        root.ViewAngles(h, p);
    // Positive pitch looks down: with h = 0 and p = pi / 6 this is (0, -0.5, 0.87), so the look
    // target lies 60 units below the eye and 104 in front.
    const GVector ahead{std::cos(p) * std::sin(h), -std::sin(p), std::cos(p) * std::cos(h)};
    lookTarget_ = goalTarget_ = Add(eye_, Scale(ahead, kLookReach));
    goalPosition_ = eye_;
    if (auto* view = dynamic_cast<UIViewElement*>(root.FindHudElement(0))) view->AddEffect(2, 0);
}

// Stages run 0, 1, 2, 4: one update to take aim, four seconds at the first camera place, four
// seconds of orbit, then End on each update.
void UIDeathView::CameraSequence(float now, float dt) {
    HudGame& game = TheHudGame();
    HudRoot& root = Root();
    GameEntity& player = root.Player();
    const GVector m = game.BodyCentre(player);
    GVector wanted = goalPosition_;
    switch (stage_) {
    case 0:
        AimAhead();
        attackerSeen_ = 0;
        stage_ = 1;
        speed_ = 0.7f;
        deadline_ = now + kStageTime;
        wanted = goalPosition_;
        break;
    case 1:
        if (attacker_) {
            const GVector at = attacker_->GetPos();
            GVector point{0, 0, 0}, normal{0, 0, 0};
            GameEntity* hit = nullptr;
            const bool hidden = game.TraceHit(eye_, at, kSightMask, &player, point, normal, hit) && hit != attacker_;
            // The goal follows the attacker while the line from the eye is open; a hit on the
            // attacker itself counts as open. Once hidden, the last goal stays. The flag is 0 on
            // the first pass, so a goal is set then in either case.
            if (!(hidden && attackerSeen_)) {
                attackerSeen_ = 1;
                const GVector toAttacker = Sub(at, m);
                const float d = Length(toAttacker);
                const GVector u = d > 0.0f ? Scale(toAttacker, 1.0f / d) : GVector{1, 0, 0};
                // With the body at (0, 0, 0) and the attacker at (300, 0, 0) the camera goes to
                // (-96, 60, 0) and looks at (100, 0, 0). Taking the larger height stops an
                // attacker overhead from pushing the camera below the body.
                const GVector far = Sub(m, Scale(u, kBehind));
                wanted = {far.x, std::max(m.y, far.y) + kAbove, far.z};
                goalTarget_ = Add(m, Scale(toAttacker, 1.0f / 3.0f));
            }
        } else {
            float h = 0, p = 0;
            if (const Char* c = root.PlayerChar())
                c->GetAim(h, p);
            else
                root.ViewAngles(h, p);
            // With no attacker the camera stands in front of the body, 30 degrees off its heading,
            // 72 units out and 60 up, and looks back at it.
            wanted = Add(m, Scale({std::sin(h + kNoAttackerTurn), 0, std::cos(h + kNoAttackerTurn)}, kNoAttackerReach));
            wanted.y = m.y + kAbove;
            goalTarget_ = m;
        }
        if (now > deadline_) {
            stage_ = 2;
            speed_ = 0.5f;
            deadline_ = now + kStageTime;
        }
        break;
    // The orbit turns the last goal about the body instead of storing an angle: 45 degrees and 12
    // units a second, so four clear seconds make half a turn and 48 units.
    case 2: {
        goalTarget_ = m;
        GVector v = Sub(goalPosition_, m);
        float r = Length(v);
        // A goal right on the body has no direction; a fixed one avoids dividing by zero.
        if (r < 0.001f) {
            v = {1, 0, 0};
            r = 1.0f;
        }
        v = Scale(v, 1.0f / r);
        const float a = dt * kOrbitRate;
        const float reach = r + kWidening * dt;
        wanted = Add(m, Scale(Turn(v, a), reach));
        GVector backed{0, 0, 0};
        if (Blocked(m, wanted, &player, &backed)) {
            wanted = backed;
            const GVector other = Add(m, Scale(Turn(v, -a), reach));
            GVector otherBacked{0, 0, 0};
            if (Blocked(m, other, &player, &otherBacked) && Length(Sub(otherBacked, m)) > Length(Sub(wanted, m)))
                wanted = otherBacked;
        }
        if (now > deadline_) stage_ = 4;
        break;
    }
    default:
        End();
        break;
    }
    Move(wanted, dt);
}

void UIDeathView::Move(const GVector& wanted, float dt) {
    GameEntity* player = &Root().Player();
    // A new place that can't see the target is refused only while the old one still can; if both
    // are blocked the new one is taken.
    if (!(Blocked(goalTarget_, wanted, player) && !Blocked(goalTarget_, goalPosition_, player))) goalPosition_ = wanted;
    // The eye covers the share speed_ * dt of what is left, so it slows as it nears: at 0.7 and a
    // 0.1 s step, 7 of 100 units.
    GVector e = Add(eye_, Scale(Sub(goalPosition_, eye_), speed_ * dt));
    const GVector fromTarget = Sub(e, goalTarget_);
    const float d = Length(fromTarget);
    // Pushes the eye out to 72 units from the target: at 36 units the offset is doubled. The wall
    // checks come after this and may bring it nearer again.
    if (d < kNearest && d > 0.0f) e = Add(goalTarget_, Scale(fromTarget, kNearest / d));
    GVector backed{0, 0, 0};
    if (Blocked(eye_, e, player, &backed)) e = backed;
    // Something hides the target from the eye but not from the goal place. The trace from the goal
    // back to the eye finds the near side of what lies between, and the eye jumps there.
    if (Blocked(e, goalTarget_, player) && Clear(goalTarget_, goalPosition_, player) &&
        Blocked(goalPosition_, e, player, &backed))
        e = backed;
    eye_ = e;
    lookTarget_ = Add(lookTarget_, Scale(Sub(goalTarget_, lookTarget_), speed_ * dt));
}

// After the first step only the stage and deadline change; the eye stays. Started at time 100, the
// stages change just after 102, 104 and 109, and the next update ends the mission.
void UIDeathView::TutorialSequence(float now) {
    auto* view = dynamic_cast<UIViewElement*>(Root().FindHudElement(0));
    switch (stage_) {
    case 0:
        AimAhead();
        stage_ = 1;
        deadline_ = now + kTutorialStageTime;
        speed_ = 0.7f;
        break;
    case 1:
        if (now > deadline_) {
            stage_ = 2;
            speed_ = 0.5f;
            deadline_ = now + kTutorialStageTime;
        }
        break;
    case 2:
        if (now > deadline_) {
            if (view) view->AddEffect(5, 0);
            stage_ = 3;
            deadline_ = now + kFadeTime;
        }
        break;
    case 3:
        if (now > deadline_) stage_ = 4;
        break;
    default:
        // Back to 0 so the next update does not post the event again.
        stage_ = 0;
        TheHudGame().PostAppEvent(kEventEndMission);
        break;
    }
}

void UIDeathView::End() {
    HudGame& game = TheHudGame();
    if (!game.IsMultiplayer() && !game.IsSinglePlayerMode()) {
        stage_ = 0;
        game.PostAppEvent(kEventEndMission);
        return;
    }
    if (game.IsDeathmatchGame() && game.IsMatchOver()) return;
    // deadline_ doubles as the flag that the prompt is still to be offered. Zeroing it keeps a
    // prompt the player has closed from coming back on the next update; OnKeyDown sets it non-zero
    // to ask for one again.
    if (deadline_ != 0.0f) {
        deadline_ = 0.0f;
        if (!game.IsPromptOpen()) game.ShowQuitPrompt();
    }
}

int32_t UIDeathView::OnKeyDown(uint32_t key, uint32_t) {
    HudGame& game = TheHudGame();
    if (IsVisible() && started_ && !game.IsMultiplayer() && !game.IsDeathmatchGame() &&
        (key == plat::VK_RETURN || key == plat::VK_SPACE)) {
        deadline_ = 1.0f;
        stage_ = 4;
    }
    return 0;
}

void UIDeathView::Draw() {
    if (!IsVisible() || !started_) return;
    HudGame& game = TheHudGame();
    GameEntity* player = &Root().Player();
    if (frozen_) {
        eye_ = lastEye_;
    } else {
        GVector point{0, 0, 0}, normal{0, 0, 0};
        GameEntity* hit = nullptr;
        if (game.TraceHit(lastEye_, eye_, kSightMask, player, point, normal, hit)) {
            const GVector along = Sub(point, lastEye_);
            const float d = Length(along);
            // Stops the eye 8 units short of the hit: one 20 units on leaves it 12 from lastEye_.
            // A nearer hit has no room for that and is left to the sphere test.
            if (d * d > kBackOff * kBackOff) eye_ = Sub(point, Scale(along, kBackOff / d));
        }
        GVector out{0, 0, 0};
        // The trace sees only a thin line, so the eye is also tested as a ball of radius 8. If the
        // place it is pushed to has no room, the camera freezes where it was last drawn.
        if (game.PushSphereOut(eye_, kBackOff, out)) {
            if (game.FindRoomAt(out)) {
                eye_ = out;
            } else {
                eye_ = lastEye_;
                frozen_ = 1;
            }
        }
    }
    lastEye_ = eye_;
    if (auto* view = dynamic_cast<UIViewElement*>(Root().FindHudElement(0))) view->RenderView(eye_, lookTarget_, 0.0f);
}
