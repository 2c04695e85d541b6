#pragma once
// The custom campaigns found in the campaigns folder; none is played yet.
class CampaignList {
public:
    void Scan() {}
    bool IsCustomCampaignPlaying() const { return false; }
};
