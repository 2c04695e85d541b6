#pragma once
// Custom campaigns: text files of the "campaigns" folder that string custom
// scenarios into a branching career. Nodes are kept by number; each node's
// branches, tried in number order, say which node follows the last mission.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/data/Str.h"

class Career;
class GameSetup;
class ScenarioList;

inline constexpr int32_t kCampaignWin = -1;
inline constexpr int32_t kCampaignLose = -2;

// What a branch asks of the career.
struct CampaignCondition {
    enum Kind { MissionResult, Rescue, Arrest, Neutralize };
    Kind kind = MissionResult;
    bool negate = false;
    Str character;
    int32_t count = 0; // kept, not used

    bool Holds(const Career& career) const;
};

struct CampaignBranch {
    CampaignCondition condition;
    Str result;               // the branch line's result word
    int32_t targetNumber = 0; // a node number, kCampaignWin or kCampaignLose
    const struct CampaignNode* target = nullptr;
};

struct CampaignNode {
    Str scenario; // the scenario file name without extension
    uint16_t number = 0;
    bool successEnd = false;
    bool failureEnd = false;
    std::map<int32_t, CampaignBranch> branches; // by branch number

    // The target of the first branch whose condition holds; null for none.
    const CampaignNode* NextNode(const Career& career) const;
};

// Where node missions are selected: the career, the scenario list and the setup record.
struct CampaignLinks {
    Career* career = nullptr;
    ScenarioList* scenarios = nullptr;
    GameSetup* setup = nullptr;
    // Opens the menus and sends them "PlayerInfoCustomCareer"; null in tests.
    void (*openCareerMenu)() = nullptr;
};

class CampaignRecord {
public:
    // Reads the campaign text; false when it breaks a rule.
    bool Parse(const std::string& text, const ScenarioList* scenarios);

    // The node becomes current and its mission is selected; false when there is no such node.
    bool GotoNode(int32_t number, const CampaignLinks& links);
    bool HasAdvanced() const { return current_ && current_ != first_; }
    // After a campaign mission's debrief: on to the first branch's target that holds.
    void Advance(const CampaignLinks& links);
    // 0 while the campaign goes on, 1 when the next step ends it in success, 2 in failure.
    int32_t Outcome(const Career& career) const;

    const CampaignNode* FirstNode() const { return first_; }
    const CampaignNode* CurrentNode() const { return current_; }
    uint16_t CurrentNodeNumber() const { return currentNumber_; }
    const char* CurrentScenarioName() const { return current_ ? current_->scenario.Text() : ""; }
    const CampaignNode* FindNode(int32_t number) const;
    std::vector<const CampaignNode*> NumberedNodes() const;
    void SetCurrent(const CampaignNode* node);
    // The maps of the numbered nodes' scenarios, each once, in node order: what a
    // machine joining a game of this campaign must have.
    std::vector<std::string> MissionMaps(const ScenarioList* scenarios) const;

    Str name;
    Str title;
    Str firstMap;

private:
    std::map<int32_t, std::unique_ptr<CampaignNode>> nodes_;
    std::unique_ptr<CampaignNode> successEnd_;
    std::unique_ptr<CampaignNode> failureEnd_;
    const CampaignNode* first_ = nullptr;
    const CampaignNode* current_ = nullptr;
    uint16_t currentNumber_ = 0;
};

// Makes the node's scenario the career mission and the setup's scenario; false when no scenario has its name.
bool SelectNodeMission(const CampaignNode& node, const CampaignLinks& links);

class CampaignList {
public:
    void SetLinks(const CampaignLinks& links) { links_ = links; }
    const CampaignLinks& Links() const { return links_; }

    // Lists "campaigns\*.dat" and keeps the campaigns whose maps all exist.
    void Scan() { ScanCampaigns(); }
    void ScanCampaigns();
    // Replaces the current campaign; none is current when the file is missing or refused.
    bool Load(const char* name);
    bool LoadByIndex(int32_t index);
    bool CampaignExists(const char* name) const;
    void StartCampaign();

    CampaignRecord* Current() const { return current_.get(); }
    const std::vector<std::string>& Names() const { return names_; }
    bool IsCustomCareer() const { return customCareer_; }
    void SetCustomCareer(bool on) { customCareer_ = on; }
    bool IsCustomCampaignPlaying() const { return customCareer_ && current_; }
    // The map of the current node's scenario; "" without one.
    const char* CurrentMapName() const;
    // 0 none, 1 the campaign ends in success, 2 in failure.
    int32_t CampaignOutcome(const Career& career) const;

private:
    std::unique_ptr<CampaignRecord> current_;
    std::vector<std::string> names_;
    bool customCareer_ = false;
    CampaignLinks links_;
};

// The first map of a campaign file; "" when it is missing or refused.
std::string GetCampaignFirstMap(const char* name, const ScenarioList* scenarios);
// The file's text; false when it cannot be read or the name is not a plain file name.
bool ReadCampaignFile(const char* name, std::string& text);
