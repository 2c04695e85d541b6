#pragma once
// The custom campaigns found in the campaigns folder; none is played yet.
class CampaignList {
public:
    void Scan() {}
    bool IsCustomCampaignPlaying() const { return false; }
    // 0 none, 1 the campaign ends in success, 2 in failure.
    int CampaignOutcome(const class Career&) const { return 0; }
};
