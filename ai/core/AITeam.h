#pragma once
// An officer team as the manager sees it: its members by position, its point
// and the calls the manager makes on it. The team behaviour derives from it
// and installs its factory; without one a team only keeps its members.
#include <cstdint>
#include <memory>

#include "game/entity/GridPoint.h"

class AIOfficer;
class AICharacter;

inline constexpr int kTeamRed = 0;
inline constexpr int kTeamBlue = 1;
inline constexpr int kTeamElement = 2;
inline constexpr int kTeamOrange = 3;
inline constexpr int kTeamGreen = 4;
inline constexpr int kTeamElement2 = 5;
inline constexpr int kTeamCount = 6;
inline constexpr int kTeamSeats = 4;

class AITeam {
public:
    explicit AITeam(int32_t number) : number_(number) {}
    virtual ~AITeam() = default;
    AITeam(const AITeam&) = delete;
    AITeam& operator=(const AITeam&) = delete;

    // Appends the officer (at most four; the place is not used); the first
    // member's position becomes the team point while it is unset.
    virtual void AddMember(AIOfficer* officer, int32_t place);
    // Every seat of the old officer goes to the new one, who then waits with
    // this team; the members stop. Used when a side's leadership moves.
    virtual void ReplaceMember(AIOfficer* oldOfficer, AIOfficer* newOfficer, float now);
    virtual void Update(float now) { (void)now; }

    int32_t Number() const { return number_; }
    AIOfficer* Member(int32_t seat) const { return seat >= 0 && seat < kTeamSeats ? members_[seat] : nullptr; }
    int32_t MemberCount() const;
    const GridPoint& GetPosition() const { return point; }
    // After each update: the position of the first member that is present and
    // free or complying (unset without one).
    void RefreshPoint();

    GridPoint point;

private:
    int32_t number_;
    AIOfficer* members_[kTeamSeats] = {};
};

using AITeamFactory = std::unique_ptr<AITeam> (*)(int32_t number);
// Null restores the plain team.
void SetAITeamFactory(AITeamFactory factory);
std::unique_ptr<AITeam> MakeAITeam(int32_t number);
