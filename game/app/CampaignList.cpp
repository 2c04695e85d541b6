/*
 * Reads custom campaigns from text files and steers the game through them. A file becomes a
 * CampaignRecord, a graph of numbered nodes that each name a scenario and hold branches with
 * conditions on the career's results. Advance picks the first branch that holds and passes its
 * target's mission to the career, the scenario list and the setup, while Outcome only reports
 * where the branches lead. CampaignList scans the folder, keeps the playable names and owns the
 * one loaded record. Parse has to succeed before a record's nodes are used.
 */
#include "game/app/CampaignList.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "engine/DebugPrint.h"
#include "engine/DataLine.h"
#include "engine/EngineUtils.h"
#include "engine/GFileStream.h"
#include "engine/GMemStream.h"
#include "game/app/Career.h"
#include "game/app/GameSetup.h"
#include "game/app/ScenarioList.h"
#include "game/data/MODataTable.h"
#include "game/data/MapDataTable.h"
#include "platform/files.h"

namespace {

constexpr size_t kLineSize = 256; // 255 characters a line
// A campaign file is read into memory as a whole, so anything above 1 MiB is refused before memory
// is set aside.
constexpr int64_t kMostCampaignBytes = 1 << 20;
constexpr const char* kCampaignFolder = "campaigns";

// Splits at white space and never yields an empty word; a blank line gives an empty list.
std::vector<std::string> Words(const char* line) {
    std::vector<std::string> words;
    const char* p = line;
    while (*p) {
        // The cast matters: isspace is undefined for negative values, which a plain char gives for
        // bytes above 127.
        while (*p && std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        if (!*p) break;
        const char* start = p;
        while (*p && !std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        words.emplace_back(start, p);
    }
    return words;
}

// A leading decimal number, as " %d " reads one; false when the word does not begin with one.
bool LeadingInt(const std::string& word, int32_t& out) {
    const char* text = word.c_str();
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text) return false;
    // Where long has 64 bits, a value such as 3000000000 would not fit and becomes INT32_MAX. Text
    // after the digits is ignored, so "12abc" reads as 12.
    out = static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
    return true;
}

// A target is one of the two end words, in any letter case, or a node number from 1 up. Zero is
// refused because block 0 is the file's header. Whether the node exists is settled later, in
// Parse.
bool ParseTarget(const std::string& word, int32_t& out) {
    if (StrEqualNoCase(word.c_str(), "[WIN]")) {
        out = kCampaignWin;
        return true;
    }
    if (StrEqualNoCase(word.c_str(), "[LOSE]")) {
        out = kCampaignLose;
        return true;
    }
    return LeadingInt(word, out) && out >= 1;
}

// The word count selects the form. "1 [MISSION SUCCESSFUL] good 2" has five words and tests the
// mission result; "2 [Arrest 1 Smith FAILED] bad [LOSE]" has seven and tests one character. Since
// words split at spaces, the result text and the character name must each be a single word. False
// makes Parse refuse the whole file.
bool ParseBranch(const char* line, CampaignNode& node) {
    const std::vector<std::string> words = Words(line);
    int32_t number = 0;
    if (words.empty() || !LeadingInt(words[0], number)) return false;
    CampaignBranch branch;
    if (words.size() == 5) {
        const char* result = words[2].c_str();
        if (StrEqualNoCase(result, "SUCCESSFUL]"))
            branch.condition.negate = false;
        else if (StrEqualNoCase(result, "FAILED]"))
            branch.condition.negate = true;
        else
            return false;
        branch.condition.kind = CampaignCondition::MissionResult;
        branch.result.Assign(words[3].c_str());
        if (!ParseTarget(words[4], branch.targetNumber)) return false;
    } else if (words.size() == 7) {
        const char* kind = words[1].c_str();
        if (StrEqualNoCase(kind, "[Rescue"))
            branch.condition.kind = CampaignCondition::Rescue;
        else if (StrEqualNoCase(kind, "[Arrest"))
            branch.condition.kind = CampaignCondition::Arrest;
        else if (StrEqualNoCase(kind, "[Neutralize"))
            branch.condition.kind = CampaignCondition::Neutralize;
        else
            return false;
        LeadingInt(words[2], branch.condition.count);
        branch.condition.character.Assign(words[3].c_str());
        // In this form any word other than SUCCESSFUL] negates the condition, whereas the
        // five-word form accepts only the two known words.
        branch.condition.negate = !StrEqualNoCase(words[4].c_str(), "SUCCESSFUL]");
        branch.result.Assign(words[5].c_str());
        if (!ParseTarget(words[6], branch.targetNumber)) return false;
    } else {
        return false;
    }
    node.branches.emplace(number, std::move(branch)); // a number already used keeps the first
    return true;
}

// Keeps file access inside the campaign folder: a name with a slash, backslash or colon, or the
// name "..", is refused, as are null and empty names.
bool IsPlainName(const char* name) {
    return name && *name && !std::strpbrk(name, "\\/:") && std::strcmp(name, "..") != 0;
}

} // namespace

bool CampaignCondition::Holds(const Career& career) const {
    bool holds = false;
    const MODataTable* objectives = career.Objectives();
    // An objective is settled when enough of its characters are accounted for; secured ones count
    // only for arrests. With requiredCount 3, one killed as a threat, one escaped and one
    // evacuated make 3, which is enough. The sum is 64-bit so that large counts cannot overflow,
    // and an objective on the whole target is never settled this way.
    auto settled = [&](const MissionObjective* objective, bool withSecured) {
        const int64_t sum = static_cast<int64_t>(objective->killedAsThreat) + objective->killedAsNonThreat +
                            objective->escaped + objective->evacuated + (withSecured ? objective->secured : 0);
        return !objective->wholeTarget && sum >= objective->requiredCount;
    };
    switch (kind) {
    case MissionResult:
        holds = career.GetMissionResult(nullptr) == 1;
        break;
    case Rescue:
    case Arrest: {
        const bool arrest = kind == Arrest;
        const MissionObjective* objective = nullptr;
        if (objectives) {
            objective = objectives->Find(character.Text(), arrest ? kObjectiveArrest : kObjectiveRescue);
            // Without an objective of the exact kind, the related one for the same character is
            // used: neutralize for arrest, save for rescue.
            if (!objective)
                objective = objectives->Find(character.Text(), arrest ? kObjectiveNeutralize : kObjectiveSave);
        }
        // No matching objective, or no objectives table, counts as holding.
        holds = !objective || settled(objective, arrest);
        break;
    }
    case Neutralize:
        holds = career.WasCharacterKilled(character.Text());
        break;
    }
    // Negation comes last, so a FAILED] branch on a character without an objective does not hold.
    return negate ? !holds : holds;
}

// The first branch that holds decides, even if later ones hold too. Null means that none does,
// which Advance and Outcome each treat in their own way.
const CampaignNode* CampaignNode::NextNode(const Career& career) const {
    for (const auto& [number, branch] : branches) {
        if (branch.condition.Holds(career)) return branch.target;
    }
    return nullptr;
}

// Reads blocks of a number, a "{" line, content and a "}" line. Block 0 is the header with title
// and start number; the others are nodes. The old nodes are dropped at once and a failure can
// leave the record half filled, so callers parse into a fresh record and discard it on false.
bool CampaignRecord::Parse(const std::string& text, const ScenarioList* scenarios) {
    nodes_.clear();
    first_ = current_ = nullptr;
    std::vector<char> bytes(text.begin(), text.end());
    GMemStream stream;
    // The stream reads directly from the vector, which is declared first and so outlives it. Empty
    // text skips both the opening and the loop, and is then refused for lack of a header.
    if (!bytes.empty() &&
        !stream.OpenOnBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), false, GStream::kRead))
        return false;
    char line[kLineSize];
    int lineNumber = 0;
    bool haveHeader = false;
    int32_t startNumber = 0;
    while (!bytes.empty() && ReadDataLine(stream, line, sizeof line, &lineNumber)) {
        int32_t number = 0;
        const std::vector<std::string> words = Words(line);
        // The upper bound is there because a node stores its number in 16 bits: 65535 is accepted,
        // 65536 refused.
        if (words.empty() || !LeadingInt(words[0], number) || number < 0 || number > 0xFFFF) return false;
        // A second header or a repeated node number refuses the file.
        if (number == 0 ? haveHeader : nodes_.count(number) != 0) return false;
        // Up to and including the line with "{"; a "}" before it refuses the file.
        bool opened = false;
        while (!opened && ReadDataLine(stream, line, sizeof line, &lineNumber)) {
            if (std::strchr(line, '}') && !std::strchr(line, '{')) return false;
            opened = std::strchr(line, '{') != nullptr;
        }
        if (!opened) return false;
        auto node = std::make_unique<CampaignNode>();
        node->number = static_cast<uint16_t>(number);
        bool first = true;
        bool closed = false;
        while (ReadDataLine(stream, line, sizeof line, &lineNumber)) {
            // Any line with a "}" ends the block, and other text on that line is ignored.
            if (std::strchr(line, '}')) {
                closed = true;
                break;
            }
            // Only the first header line is used: "Title 3" gives the title and start node 3.
            // Later lines of block 0 are skipped.
            if (number == 0) {
                if (first) {
                    const std::vector<std::string> header = Words(line);
                    if (header.size() < 2 || !LeadingInt(header[1], startNumber)) return false;
                    title.Assign(header[0].c_str());
                }
            } else if (first) {
                // The whole line is the scenario name, so unlike a branch's words it may contain
                // spaces.
                node->scenario.Assign(line);
            } else if (!ParseBranch(line, *node)) {
                return false;
            }
            first = false;
        }
        if (!closed) return false;
        if (number == 0) {
            if (first) return false; // a header without its title line
            haveHeader = true;
        } else {
            nodes_.emplace(number, std::move(node));
        }
    }
    // Block 0 is never stored as a node, so a start number of 0 is refused here as well.
    if (!haveHeader || nodes_.count(startNumber) == 0) return false;

    // The two ends are nodes outside the numbered map, so FindNode and NumberedNodes never return
    // them.
    successEnd_ = std::make_unique<CampaignNode>();
    successEnd_->successEnd = true;
    failureEnd_ = std::make_unique<CampaignNode>();
    failureEnd_->failureEnd = true;
    // Targets are linked only after all blocks are read, so a branch may name a node that comes
    // later in the file. The pointers stay valid because the record owns each node through a
    // unique_ptr.
    for (auto& [number, node] : nodes_) {
        for (auto& [branchNumber, branch] : node->branches) {
            if (branch.targetNumber == kCampaignWin)
                branch.target = successEnd_.get();
            else if (const CampaignNode* target = FindNode(branch.targetNumber))
                branch.target = target;
            else
                branch.target = failureEnd_.get(); // losing, or a node that does not exist
        }
    }
    first_ = current_ = nodes_.at(startNumber).get();
    currentNumber_ = static_cast<uint16_t>(startNumber);
    // Without a scenario list, or with an unknown scenario, the first map is empty but the
    // campaign still parses.
    const Scenario* scenario = scenarios ? scenarios->FindScenario(first_->scenario.Text()) : nullptr;
    firstMap.Assign(scenario ? scenario->mapName.Text() : "");
    return true;
}

const CampaignNode* CampaignRecord::FindNode(int32_t number) const {
    const auto found = nodes_.find(number);
    return found == nodes_.end() ? nullptr : found->second.get();
}

std::vector<const CampaignNode*> CampaignRecord::NumberedNodes() const {
    std::vector<const CampaignNode*> nodes;
    for (const auto& [number, node] : nodes_)
        nodes.push_back(node.get());
    return nodes;
}

// The current number changes only for numbered nodes; null or an end node leaves it at the last
// mission.
void CampaignRecord::SetCurrent(const CampaignNode* node) {
    current_ = node;
    if (node && !node->successEnd && !node->failureEnd) currentNumber_ = node->number;
}

// The move counts even if the node's scenario is unknown: the result of SelectNodeMission is not
// passed on.
bool CampaignRecord::GotoNode(int32_t number, const CampaignLinks& links) {
    const CampaignNode* node = FindNode(number);
    if (!node) return false;
    SetCurrent(node);
    SelectNodeMission(*node, links);
    return true;
}

void CampaignRecord::Advance(const CampaignLinks& links) {
    if (!current_ || current_->branches.empty() || !links.career) return;
    // The branches are judged before SelectNodeMission gives the career another mission, since
    // their conditions read the career's present results.
    const CampaignNode* next = current_->NextNode(*links.career);
    // The current node stays at the last mission, so Outcome can still evaluate its branches
    // afterwards.
    if (!next || next->successEnd || next->failureEnd) return; // none holds, or the campaign is over
    SetCurrent(next);
    SelectNodeMission(*next, links);
}

// 0 means that the campaign goes on or has no current node, 1 won, 2 lost. A node where no branch
// holds counts as won, so a last mission needs no [WIN] branch.
int32_t CampaignRecord::Outcome(const Career& career) const {
    if (!current_) return 0;
    const CampaignNode* next = current_->NextNode(career);
    if (!next || next->successEnd) return 1;
    return next->failureEnd ? 2 : 0;
}

// Passes one scenario's map and list position to the career, the scenario list and the setup so
// that they agree. False is returned before anything has changed; the career and the setup are
// optional.
bool SelectNodeMission(const CampaignNode& node, const CampaignLinks& links) {
    if (!links.scenarios) return false;
    int32_t position = 0;
    const Scenario* scenario = links.scenarios->FindScenario(node.scenario.Text(), &position);
    if (!scenario) return false;
    const char* map = scenario->mapName.Text();
    if (links.career) links.career->SetMissionByName(map);
    links.scenarios->SelectMap(map);
    if (links.setup) {
        links.setup->SetMap(map);
        links.setup->SetScenario(position);
    }
    links.scenarios->SelectScenarioByIndex(position);
    return true;
}

bool ReadCampaignFile(const char* name, std::string& text) {
    if (!IsPlainName(name)) return false;
    const std::string path = std::string(kCampaignFolder) + "\\" + name + ".dat";
    const int64_t size = plat::FileSize(path);
    // A negative size means that the file's size could not be had.
    if (size < 0 || size > kMostCampaignBytes) return false;
    GFileStream file;
    if (!file.Open(path.c_str(), GStream::kRead)) return false;
    text.assign(static_cast<size_t>(size), '\0');
    const uint32_t read = text.empty() ? 0 : file.Read(text.data(), static_cast<uint32_t>(text.size()));
    // Cut to what was really read, so a short read leaves no zero bytes at the end.
    text.resize(read);
    return true;
}

// Rebuilds the list of playable names by loading each file in turn. This goes through the current
// record, so a campaign loaded before the scan is gone afterwards and has to be loaded again.
void CampaignList::ScanCampaigns() {
    names_.clear();
    std::vector<std::string> found;
    for (const plat::DirEntry& entry : plat::ListDirectory(kCampaignFolder)) {
        const std::string& file = entry.name;
        if (entry.isDirectory || file.size() < 4 || !StrEqualNoCase(file.c_str() + file.size() - 4, ".dat")) continue;
        found.push_back(file.substr(0, file.find('.')));
    }
    // Sorted without regard to letter case; names that differ only in case keep the order of the
    // directory listing.
    std::stable_sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
        });
    });
    for (const std::string& name : found) {
        if (!Load(name.c_str())) {
            // A refused file cannot be played; the modder learns which one.
            DebugPrint("Skipped the campaign %s: it cannot be read or is not a campaign", name.c_str());
            continue;
        }
        bool mapsPresent = true;
        for (const CampaignNode* node : current_->NumberedNodes()) {
            const Scenario* scenario =
                links_.scenarios ? links_.scenarios->FindScenario(node->scenario.Text()) : nullptr;
            // Only a known scenario whose map is absent hides a campaign; an unknown scenario does
            // not.
            if (scenario && MapIndexOf(scenario->mapName.Text()) < 0) mapsPresent = false;
        }
        if (mapsPresent) names_.push_back(name);
    }
    current_.reset();
}

bool CampaignList::Load(const char* name) {
    // Dropped first, so a failed load leaves no campaign and not the previous one.
    current_.reset();
    std::string text;
    if (!ReadCampaignFile(name, text)) return false;
    auto record = std::make_unique<CampaignRecord>();
    if (!record->Parse(text, links_.scenarios)) return false;
    record->name.Assign(name);
    current_ = std::move(record);
    return true;
}

bool CampaignList::LoadByIndex(int32_t index) {
    // Indexes refer to the names kept by the last scan, in sorted order.
    if (index < 0 || static_cast<size_t>(index) >= names_.size()) return false;
    return Load(names_[static_cast<size_t>(index)].c_str());
}

// Tests only that the file can be read; the text is not parsed.
bool CampaignList::CampaignExists(const char* name) const {
    std::string text;
    return ReadCampaignFile(name, text);
}

// Goes back to the first node even if play had moved on. The menu opens last, when the mission is
// already selected.
void CampaignList::StartCampaign() {
    if (!current_ || !current_->FirstNode()) return;
    current_->SetCurrent(current_->FirstNode());
    SelectNodeMission(*current_->FirstNode(), links_);
    if (links_.openCareerMenu) links_.openCareerMenu();
}

const char* CampaignList::CurrentMapName() const {
    if (!current_ || !current_->CurrentNode() || !links_.scenarios) return "";
    const Scenario* scenario = links_.scenarios->FindScenario(current_->CurrentScenarioName());
    return scenario ? scenario->mapName.Text() : "";
}

int32_t CampaignList::CampaignOutcome(const Career& career) const {
    return IsCustomCampaignPlaying() ? current_->Outcome(career) : 0;
}

// Parses into a local record, so the loaded campaign stays untouched.
std::string GetCampaignFirstMap(const char* name, const ScenarioList* scenarios) {
    std::string text;
    if (!ReadCampaignFile(name, text)) return "";
    CampaignRecord record;
    return record.Parse(text, scenarios) ? record.firstMap.Text() : "";
}

std::vector<std::string> CampaignRecord::MissionMaps(const ScenarioList* scenarios) const {
    std::vector<std::string> maps;
    if (!scenarios) return maps;
    for (const CampaignNode* node : NumberedNodes()) {
        const Scenario* scenario = scenarios->FindScenario(node->scenario.Text());
        if (!scenario || !*scenario->mapName.Text()) continue;
        const std::string map = scenario->mapName.Text();
        // Each map is listed once, at its first appearance; the comparison respects letter case.
        if (std::find(maps.begin(), maps.end(), map) == maps.end()) maps.push_back(map);
    }
    return maps;
}
