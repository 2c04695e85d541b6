#pragma once
// The face of a character on a client: a private copy of its skin's "FACE"
// texture onto which cells of an expression sheet are copied (eyes that
// blink, glance and show the expression of the line being said, a mouth that
// moves while it speaks), and the character's voice queue. The server has no
// face.
#include <cstdint>

#include "engine/GResource.h"
#include "game/characters/CharAnimMachine.h"
#include "game/characters/SpeechQueue.h"
#include "game/entity/NetVarFloats.h"
#include "game/entity/NetVarInts.h"

class CharFace : public CharComponent {
public:
    explicit CharFace(CharBody& body);
    ~CharFace() override;

    void ClientInit() override;
    void ClientUpdate(float dt) override;

    SpeechQueue& GetSpeechQueue() { return speech_; }
    // The face texture copy and the sheet its cells come from, with their sizes in pixels.
    void UseTextures(ResourceHandle face, ResourceHandle sheet, int32_t faceWidth, int32_t faceHeight,
                     int32_t sheetWidth, int32_t sheetHeight);
    // Show a cell of the sheet: eyes 0-5, mouth 0-3.
    void SetEyes(int32_t cell);
    void SetMouth(int32_t cell);

    int32_t EyeCell() const { return mEyeCell.value; }
    int32_t MouthCell() const { return mMouthCell.value; }
    int32_t Expression() const { return mExpression.value; }
    ResourceHandle FaceTexture() const { return faceTexture_; }
    ResourceHandle Sheet() const { return sheet_; }

    NetVarU8 mExpression{kModeListed, 1};
    NetVarFloat mBlinkEnd{kModeListed, 1};
    NetVarFloat mNextBlink{kModeListed, 1};
    NetVarFloat mLastMouthMove{kModeListed, 1};

private:
    // The sheet's cell onto the face rectangle (fractions of the face texture).
    void CopyCell(const float (&cell)[3], float cellHeight, const float (&faceRect)[4]);
    void MouthStep(float now);
    void BlinkStep(float now);

    SpeechQueue speech_;

public:
    NetVarU8 mMouthCell{kModeListed, 1};
    NetVarU8 mEyeCell{kModeListed, 1};

private:
    ResourceHandle faceTexture_ = 0;
    ResourceHandle sheet_ = 0;
    int32_t faceSize_[2] = {};
    int32_t sheetSize_[2] = {};

public:
    NetVarU8 mLastHealth{kModeListed, 1};
};
