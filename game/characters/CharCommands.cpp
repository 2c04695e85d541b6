// The character's text commands, action bits and event posters, and the
// operations that take it out of play.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "engine/EngineUtils.h"
#include "game/app/GameServices.h"
#include "game/app/MissionQueries.h"
#include "game/characters/Char.h"
#include "game/characters/CharItem.h"
#include "game/characters/GunItem.h"
#include "game/entity/EntityGames.h"
#include "game/entity/GameError.h"

namespace {

// Turns text commands, action bits and direct calls into events for the character's state machine,
// and takes the character out of play. HandleCommand tries the character's own words, then the
// machine's event names, then the base entity. The Post methods share PostAnswered, which leaves
// the caller's record in mCmdNotify for a handler to answer and itself answers a refusal. Data an
// event needs, such as the use target, strength or next item, must be in its field before the
// event is dispatched. FindActionEvents must run before ProcessActions, which works from the
// indices it stores.
constexpr float kDegrees = 0.0174533f;
constexpr float kFullTurn = 6.28318531f;

struct ActionEntry {
    int32_t mask;
    const char* event;
};

// The order is the order of dispatch when several bits are set, so a stance change precedes a
// move. Both reload bits share one event. The row count must equal kActionEvents, since
// actionEvents runs parallel to this table.
constexpr ActionEntry kActions[] = {
    {kActStand, "stand"},      {kActCrouch, "crouch"},       {kActNoLean, "nolean"},     {kActLLean, "llean"},
    {kActRLean, "rlean"},      {kActItemUse, "itemuse"},     {kActGenericUse, "genericuse"},
    {kActStop, "stop"},        {kActMoveBits, "move"},       {kActAim, "aim"},           {kActReload1, "itemreload"},
    {kActReload2, "itemreload"}, {kActItemTrans, "itemtrans"}, {kActFlashlight, "flashlight"},
};

// Evaluated while compiling: without a kActStop row the loop would leave the table and the build
// would fail. As the table stands the result is 7.
constexpr int StopAction() {
    int i = 0;
    while (kActions[i].mask != kActStop)
        ++i;
    return i;
}
constexpr int kStopAction = StopAction();

// A new cursor for each call, so the search does not continue from an earlier one.
GameEntity* FindNamed(const char* name) {
    EntityHandle cursor;
    return cursor.NextEntityNamed(name);
}

GameEntity* FindOfClassNamed(const char* className, const char* name) {
    EntityHandle cursor;
    return cursor.NextEntityOfClassNamed(className, name);
}

} // namespace

// Looks the names up once so that ProcessActions needs no text search. Entries are -1 without a
// machine or when its table lacks the event; call this again if the machine changes.
void Char::FindActionEvents() {
    static_assert(sizeof kActions / sizeof kActions[0] == kActionEvents);
    for (int i = 0; i < kActionEvents; ++i)
        actionEvents[i] = machine_ ? machine_->FindEvent(kActions[i].event, false) : -1;
}

// Returns 0 without a machine, otherwise what the machine answers. The name is used for the
// message alone.
int Char::DispatchFoundEvent(int32_t event, const char* name) {
    if (!machine_) return 0;
    if (event < 0) EntityDebugPrint("'%s' is not a valid event", name);
    return machine_->DispatchCharEvent(event, nullptr);
}

// Dispatches the set bits in table order and uses them up. With dispatchMoves false the move bits
// are dropped without an event and mSentActions keeps its value, while the other actions still
// run.
void Char::ProcessActions(bool dispatchMoves) {
    if (mActions.value != 0 && dispatchMoves) {
        mSentActions.value = mActions.value & kActMoveBits;
        mSentActions.NoticeChange();
    }
    int first = 0;
    if (mActions.value == kActStop) {
        // An idle update's only bit: the entries before it test nothing.
        mActions.value = 0;
        DispatchFoundEvent(actionEvents[kStopAction], "stop");
        // Resumes behind the stop row. The loop ends at once unless the stop handler has set new
        // bits.
        first = kStopAction + 1;
    }
    for (int i = first; i < kActionEvents; ++i) {
        const ActionEntry& a = kActions[i];
        if (mActions.value == 0) break;
        if (a.mask == kActMoveBits) {
            if (mActions.value & kActMoveBits) {
                // The move's handler chooses its animation by these bits: clear them after it.
                if (dispatchMoves) DispatchFoundEvent(actionEvents[i], a.event);
                mActions.value &= ~kActMoveBits;
            }
            continue;
        }
        if (!(mActions.value & a.mask)) continue;
        // Unlike the move bits, these are cleared before their handler runs, so a bit the handler
        // sets again survives for a later call.
        mActions.value &= ~a.mask;
        // The two reload bits name the load the reload takes.
        if (a.mask == kActReload1 || a.mask == kActReload2)
            if (GunItem* gun = AsGunItem(inventory_->GetCurrentGun()))
                gun->SetReloadAmmoKind(a.mask == kActReload1 ? 1 : 2);
        DispatchFoundEvent(actionEvents[i], a.event);
    }
    // A lower body with no row or no movement gets the stop event even if no stop bit came in, and
    // its move is zeroed.
    if (body_->IsLowerIdle() || body_->Legs().IsMoveZero()) {
        DispatchFoundEvent(actionEvents[kStopAction], "stop");
        body_->Legs().SetMove(0, 0, 0);
    }
}

int Char::HandleCommand(const char* const* words, int count, const EntityMessage* reply) {
    // Stored before any handler runs, since handlers find the record to answer here. A null reply
    // leaves the earlier record in place.
    if (reply) mCmdNotify.Assign(reply);
    if (count > 0) {
        const int handled = CommandWord(words, count);
        if (handled >= 0) return handled;
        if (machine_) {
            // A word that is no command may still name an event: "drop" is handled above, while
            // "itemdrop" gets here and is dispatched directly if the table has it.
            const int32_t event = machine_->FindEvent(words[0], false);
            if (event >= 0) return DispatchCharEvent(event, nullptr);
        }
    }
    // The base is handed the reply itself, so the stored copy is emptied to keep a later handler
    // from answering it as well.
    if (reply) mCmdNotify.Assign(nullptr);
    return GameEntity::HandleCommand(words, count, reply);
}

// On success the answer is left to whoever finishes the action, through mCmdNotify; only a refusal
// is answered here. The failure goes to the caller's record, not to mCmdNotify, which a handler
// may have changed by then.
int Char::PostAnswered(const char* event, const EntityMessage* notify) {
    mCmdNotify.Assign(notify);
    const int ran = DispatchCharEvent(event);
    if (!ran) AnswerRecord(notify, kAnswerFailed);
    return ran;
}

// -1 when the word is not a command of the character; else 1.
int Char::CommandWord(const char* const* words, int count) {
    const char* w = words[0];
    const char* const* args = words + 1;
    // Arguments without the command word. A wrong number prints the format and still returns 1, so
    // the word is not tried as an event afterwards: "aim 90" gives n = 1 and ends there.
    const int n = count - 1;
    auto is = [w](const char* name) { return StrEqualNoCase(w, name); };
    if (is("aim")) {
        if (n != 2) {
            EntityDebugPrint("AIM cmd format: AIM <heading> <pitch>");
            return 1;
        }
        float heading = static_cast<float>(std::atof(args[0])) * kDegrees;
        float pitch = static_cast<float>(std::atof(args[1])) * kDegrees;
        const float limit = 89.0f * kDegrees;
        // Written as a negation so that NaN, which fails every comparison, gets in as well: 95
        // degrees becomes 89, while "nan" becomes 0.
        if (!(pitch <= limit)) pitch = std::isnan(pitch) ? 0.0f : limit;
        if (pitch < -limit) pitch = -limit;
        SetNextAimPitch(pitch, 0);
        // fmod keeps the sign: 450 degrees becomes 90 and -450 becomes -90. Infinity and NaN have
        // no remainder and become 0.
        if (std::isfinite(heading)) heading = std::fmod(heading, kFullTurn);
        else heading = 0.0f;
        SetNextAimHeading(heading, 0);
        DispatchCharEvent("aim");
    } else if (is("aimat")) {
        if (n != 3) {
            EntityDebugPrint("AIMAT cmd format: AIMAT <x> <y> <z>");
            return 1;
        }
        AimAtPoint({static_cast<float>(std::atof(args[0])), static_cast<float>(std::atof(args[1])),
                    static_cast<float>(std::atof(args[2]))});
    } else if (is("usegeneric")) {
        if (n > 1) {
            EntityDebugPrint("USEGENERIC cmd format: USEGENERIC [target_entity]");
            return 1;
        }
        mUseTarget.Clear();
        if (n == 1) {
            GameEntity* target = FindNamed(args[0]);
            if (!target) EntityDebugPrint("USEGENERIC: Target %s not found", args[0]);
            mUseTarget.SetFromEntity(target);
        }
        mUseStrength.value = 0;
        // The record is answered here only when the event is refused; otherwise it stays in
        // mCmdNotify.
        if (!DispatchCharEvent("genericuse")) AnswerRecord(&mCmdNotify, kAnswerFailed);
    } else if (is("useitem")) {
        if (n < 1 || n > 2) {
            EntityDebugPrint("USEITEM cmd format: USEITEM [strength] [target_entity]");
            return 1;
        }
        const char* targetName = nullptr;
        uint8_t strength = 0;
        // The first character decides. "3 door1" means strength 3 on door1, and "door1" alone
        // means strength 0, so a target whose name starts with a digit needs a strength before it.
        // The strength is kept in a byte: 300 would arrive as 44.
        if (std::isdigit(static_cast<unsigned char>(args[0][0]))) {
            strength = static_cast<uint8_t>(std::atoi(args[0]));
            if (n == 2) targetName = args[1];
        } else {
            targetName = args[0];
        }
        mUseStrength.value = strength;
        mUseTarget.Clear();
        if (targetName) mUseTarget.SetFromEntity(FindNamed(targetName));
        // No extra arguments come with a typed command, so values from another use must not reach
        // the handler.
        useArgs[0] = useArgs[1] = 0;
        if (!DispatchCharEvent("itemuse")) AnswerRecord(&mCmdNotify, kAnswerFailed);
    } else if (is("reload")) {
        if (!DispatchCharEvent("itemreload")) AnswerRecord(&mCmdNotify, kAnswerFailed);
    } else if (is("setitem")) {
        if (n != 1) {
            EntityDebugPrint("SETITEM cmd format: SETITEM <item_name>");
            return 1;
        }
        // A script's unknown name must not end the game: the empty hand.
        const int32_t index = inventory_->IndexOfItem(args[0]);
        inventory_->SetCurrentItem(index < 0 ? 0 : index);
    } else if (is("transitem")) {
        if (n != 1) {
            EntityDebugPrint("TRANSITEM cmd format: TRANSITEM <item_name>");
            return 1;
        }
        const int32_t index = inventory_->IndexOfItem(args[0]);
        if (index < 0) {
            EntityDebugPrint("Inventory item %s not found", args[0]);
            return 1;
        }
        // The count becomes 1 whatever it was, before the transition starts, so the item can be
        // drawn even if the character had none left.
        inventory_->GetItem(index)->SetCount(1);
        inventory_->TransitionTo(index);
    } else if (is("setactions")) {
        if (n != 1) {
            EntityDebugPrint("SETACTIONS cmd format: SETACTIONS <action_flags>");
            return 1;
        }
        // Replaces all pending bits, read as a decimal number, and processes them at once, moves
        // included.
        mActions.value = std::atoi(args[0]);
        ProcessActions(true);
    } else if (is("moveto")) {
        if (n != 1) {
            EntityDebugPrint("MOVETO cmd format: MOVETO <pathnode>");
            return 1;
        }
        GameEntity* node = FindOfClassNamed("pathnode", args[0]);
        if (!node) {
            EntityDebugPrint("Cannot find pathnode '%s'", args[0]);
            return 1;
        }
        StartMoveToNode(*node);
        // The record is not passed to StartMoveToNode, so it may be emptied only after that call;
        // emptied earlier, it could not be found there.
        mCmdNotify.Assign(nullptr);
    } else if (is("play")) {
        if (n != 1) {
            EntityDebugPrint("PLAY cmd format: PLAY <anim>");
            return 1;
        }
        body_->PlayByName(args[0], &mCmdNotify, 0.0f);
    } else if (is("dialog")) {
        if (n != 2) {
            EntityDebugPrint("DIALOG cmd format: DIALOG <verb> <case>");
            return 1;
        }
        SayDialogAs(*this, args[0], args[1], nullptr, 1, 1, mAIFriendly.value == 1 ? 1 : 0);
    } else if (is("comply")) {
        PostComplyEvent(&mCmdNotify);
    } else if (is("uncomply")) {
        PostUncomplyEvent(&mCmdNotify);
    } else if (is("secure")) {
        Secure(&mCmdNotify, nullptr);
    } else if (is("evacuate")) {
        Evacuate(&mCmdNotify);
    } else if (is("flashbanged")) {
        PostFlashbangedEvent(&mCmdNotify);
    } else if (is("gassed")) {
        PostGassedEvent(&mCmdNotify);
    } else if (is("drop")) {
        DispatchCharEvent("itemdrop");
        // Answered as done whether or not the machine took the event.
        AnswerRecord(&mCmdNotify, kAnswerDone);
    } else if (is("hide")) {
        if (n != 1) {
            EntityDebugPrint("HIDE cmd format: HIDE <location>");
            return 1;
        }
        EntityMessage notify;
        notify.Assign(&mCmdNotify);
        HideIn(args[0], &notify);
    } else if (is("unhide")) {
        PostUnhideEvent(&mCmdNotify);
    } else if (is("setstate")) {
        if (n != 1) {
            EntityDebugPrint("SETSTATE cmd format: SETSTATE <state>");
            return 1;
        }
        // Enters the state directly, without an event. A character without a machine gets -1 and
        // so the same message as an unknown name.
        const int32_t state = machine_ ? machine_->Table().FindState(args[0]) : -1;
        if (state < 0)
            EntityDebugPrint("'%s' is not a valid state", args[0]);
        else
            machine_->SetState(state);
    } else {
        return -1;
    }
    return 1;
}

namespace {

// The record handed in may be mCmdNotify itself: answer from a copy.
struct RecordCopy {
    explicit RecordCopy(const EntityMessage* from) : given(from != nullptr) {
        if (from) copy.Assign(from);
    }
    // Stays null when no record was given, so callees can still tell that from an empty one.
    const EntityMessage* Get() const { return given ? &copy : nullptr; }
    EntityMessage copy;
    bool given;
};

} // namespace

void Char::PostComplyEvent(const EntityMessage* notify) {
    RecordCopy record(notify);
    // The walk is stopped only once the event has been taken; a refused one leaves the character
    // moving.
    if (PostAnswered("comply", record.Get())) {
        moveTo_->Stop();
        mComplianceTime.value = TheEntityApp().GameTime();
    }
}

void Char::PostUncomplyEvent(const EntityMessage* notify) {
    RecordCopy record(notify);
    // The result can be ignored, as PostAnswered has already answered a refusal. The same holds
    // for the similar methods below.
    PostAnswered("uncomply", record.Get());
}

void Char::PostUnhideEvent(const EntityMessage* notify) {
    RecordCopy record(notify);
    PostAnswered("unhide", record.Get());
}

void Char::PostFlashbangedEvent(const EntityMessage* notify) {
    RecordCopy record(notify);
    PostAnswered("flashbanged", record.Get());
}

void Char::PostGassedEvent(const EntityMessage* notify) {
    RecordCopy record(notify);
    PostAnswered("gassed", record.Get());
}

// Reloads with the ammunition kind already set on the gun, whereas PostReloadEvent switches it
// first.
void Char::PostItemReloadEvent(const EntityMessage* notify) {
    RecordCopy record(notify);
    PostAnswered("itemreload", record.Get());
}

// Swaps to the load that is not in the gun: a flag of 1 gives kind 2 and a flag of 0 gives kind 1.
// It does nothing unless the held item is a gun.
void Char::PostReloadEvent(const EntityMessage* notify) {
    CharItem* held = GetItem(GetHeldItemIndex());
    if (!held || !held->IsGun()) return;
    // The other load: kind 1 takes the primary, and the using-primary flag is 1 while it is in.
    if (GunItem* gun = AsGunItem(held)) gun->SetReloadAmmoKind(1 + gun->mUsingPrimary.value);
    RecordCopy record(notify);
    PostAnswered("itemreload", record.Get());
}

// Returns 0 when the event was taken and -1 for an unknown item or a refusal; both failures leave
// mNextItem at kNoNextItem.
int32_t Char::PostItemTransEvent(const char* itemName, const EntityMessage* notify) {
    RecordCopy record(notify);
    const int32_t index = inventory_->IndexOfItem(itemName);
    if (index < 0) {
        // Refused rather than fatal: the name came from outside.
        mNextItem.value = kNoNextItem;
        AnswerRecord(record.Get(), kAnswerFailed);
        return -1;
    }
    // Set before the event so its handler can read which item comes next, and taken back if the
    // event is refused.
    mNextItem.value = static_cast<uint8_t>(index);
    if (!PostAnswered("itemtrans", record.Get())) {
        mNextItem.value = kNoNextItem;
        return -1;
    }
    return 0;
}

void Char::PostItemUseEvent(uint8_t strength, const EntityHandle* target, const EntityMessage* notify, uint32_t argA,
                            uint32_t argB) {
    RecordCopy record(notify);
    mUseStrength.value = strength;
    // Without a target the field is cleared, or the event would act on the target of an earlier
    // use.
    if (target)
        mUseTarget.CopyFrom(*target);
    else
        mUseTarget.Clear();
    useArgs[0] = argA;
    useArgs[1] = argB;
    PostAnswered("itemuse", record.Get());
    // The two arguments are valid only while the event is dispatched; a handler that needs them
    // later must keep its own copy.
    useArgs[0] = useArgs[1] = 0;
}

void Char::PostGenericUseEvent(uint8_t strength, const EntityHandle* target, const EntityMessage* notify) {
    RecordCopy record(notify);
    mUseStrength.value = strength;
    if (target)
        mUseTarget.CopyFrom(*target);
    else
        mUseTarget.Clear();
    PostAnswered("genericuse", record.Get());
}

void Char::PostItemDropEvent(const EntityMessage* notify) {
    RecordCopy record(notify);
    DispatchCharEvent("itemdrop");
    AnswerRecord(record.Get(), kAnswerDone);
}

// Hiding needs a pair of animation rows built from body name and location: body "X" and location
// "desk" ask for "X_hide_desk" and "X_unhide_desk".
void Char::HideIn(const char* location, const EntityMessage* notify) {
    RecordCopy record(notify);
    mCmdNotify.Assign(record.Get());
    char hide[160], unhide[160];
    std::snprintf(hide, sizeof hide, "%s_hide_%s", bodyName_, location);
    std::snprintf(unhide, sizeof unhide, "%s_unhide_%s", bodyName_, location);
    // Both rows are checked before anything starts, so the character cannot go in without a way to
    // come out.
    if (body_->FindAnim(hide) < 0 || body_->FindAnim(unhide) < 0) {
        EntityDebugPrint("Cannot hide in %s: %s or %s not found", location, hide, unhide);
        AnswerRecord(record.Get(), kAnswerFailed);
        return;
    }
    // The handler learns the place from this field, so it is filled before the event and emptied
    // again on refusal.
    mHideLocation.value.Assign(location);
    if (!DispatchCharEvent("hide")) {
        AnswerRecord(record.Get(), kAnswerFailed);
        mHideLocation.value.Assign("");
    }
}

void Char::Secure(const EntityMessage* notify, Char* by) {
    RecordCopy record(notify);
    // Everything below depends on the machine taking the event; after a refusal the character
    // still collides and is not marked as secured.
    if (!PostAnswered("secure", record.Get())) return;
    mCollideActors.value = 0;
    mCollideActors.NoticeChange();
    mCollideWorld.value = 0;
    mCollideWorld.NoticeChange();
    SendGameEvent(7, *this, nullptr);
    if (TheMissionQueries().IsTeamGameType()) inventory_->SpawnInventoryEvidence();
    moveTo_->Stop();
    mSecured.value = 1;
    // The time of securing goes into the same field as a time of death.
    mDeadTime.value = TheEntityApp().GameTime();
    mDeadTime.NoticeChange();
    // May be null, as with the text command. The pointer is kept but not owned.
    securer = by;
}

// Reports the evacuation by radio and hides the character. The visibility test makes this happen
// once: a second call just answers and stops the walk. Collision is left as it is, unlike in
// RemoveFromWorld.
void Char::Evacuate(const EntityMessage* notify) {
    AnswerRecord(notify, kAnswerDone);
    if (mVisible.value) {
        const char* key = "CIVIL_EVAC_DONE";
        switch (mCharType.value) {
        case 1: key = "OFFIC_EVAC_DONE"; break;
        case 3: key = "SUS_EVAC_DONE"; break;
        case 4: key = "HOST_EVAC_DONE"; break;
        default: break;
        }
        const uint8_t friendly = mAIFriendly.value == 1 ? 1 : 0;
        // A return of 0 means no line was played for this character's name, so the general "ALL"
        // line is tried.
        if (PlayDialog("LT", key, mCharName.value.Text(), 1001, nullptr, 0, 1, friendly) == 0.0f)
            PlayDialog("LT", key, "ALL", 1001, nullptr, 0, 1, friendly);
        mVisible.value = 0;
        mVisible.NoticeChange();
    }
    moveTo_->Stop();
}

// Hides the character without a radio line and also ends its collision with actors and the world.
// There is no event to the state machine, so nothing can refuse it and the answer is given first.
void Char::RemoveFromWorld(const EntityMessage* notify) {
    AnswerRecord(notify, kAnswerDone);
    mVisible.value = 0;
    mVisible.NoticeChange();
    mCollideActors.value = 0;
    mCollideActors.NoticeChange();
    mCollideWorld.value = 0;
    mCollideWorld.NoticeChange();
    SendGameEvent(8, *this, nullptr);
    moveTo_->Stop();
}

// Packs team and mode into one byte: team 2 with mode 3 gives 35, read back as 35 / 16 = 2 and 35
// % 16 = 3. Both must lie in 0 to 15, or they spill into each other or out of the byte. Each field
// is resent even if its value did not change, so a repeated order goes out too.
void Char::SetAICommand(uint8_t command, const EntityHandle& entity, const EntityHandle& door, const GVector& point,
                        int32_t team, int32_t mode) {
    mAICmd.value = command;
    mAICmdEntity.CopyFrom(entity);
    mAICmdDoor.CopyFrom(door);
    mAICmdPoint.value = point;
    mAICmdTeam.value = static_cast<uint8_t>(team * 16 + mode);
    // All five travel together: the host reads them as one order.
    for (NetVar* field : std::initializer_list<NetVar*>{&mAICmdEntity, &mAICmdDoor, &mAICmdPoint, &mAICmdTeam, &mAICmd})
        field->ForceResend();
}
