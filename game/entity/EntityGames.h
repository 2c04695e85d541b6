#pragma once
// What the entity layer asks of the games that hold it. The server game, the
// client game, the application and the movement code implement these and
// install themselves; with nothing installed the services do nothing.
#include <cstdint>

struct GVector;
class DataTable;
class EntityList;
class EntityMessage;
class EntityParams;
class EntityRecord;
class GameEntity;
struct SoundEnvironment;

// The standard entities the games keep (the AI status entity only on a client).
enum class StandardEntity : int32_t {
    kSoundSender,
    kEffectSender,
    kHitSolidSender,
    kDialogPlayer,
    kGameEventSender,
    kAISender,
};

// The server game of the machine that hosts.
class EntityServerGame {
public:
    virtual ~EntityServerGame() = default;
    // The list that owns the records, and the actors among them.
    virtual EntityList& MainList() = 0;
    virtual EntityList& ActorList() = 0;
    // Appends a record not marked deleted to the changed-entity list.
    virtual void QueueChangedEntity(EntityRecord& record) = 0;
    // Marks the record deleted; it is dropped at the end of the tick.
    virtual void DeleteEntity(EntityRecord& record) = 0;
    // Makes, files and initialises an entity of the parameters' "classname"; null for an unknown class.
    virtual EntityRecord* SpawnEntity(int32_t sceneEntity, int32_t lightIndex, const EntityParams& params) = 0;
    // Queues a copy of the message on the delayed-message queue.
    virtual void PostDelayedMessage(const EntityMessage& message, uint32_t code, float delay) = 0;
    // The cell entity of that cell number; 0 finds nothing.
    virtual GameEntity* FindCellEntity(int32_t cellNumber) = 0;
    virtual GameEntity* GetClientPlayerChar(int32_t clientId) = 0;

    // What the game services ask of the server game; nothing before its start.
    // The standard entity of that kind that the start made, or null.
    virtual GameEntity* GetStandardEntity(StandardEntity kind) {
        (void)kind;
        return nullptr;
    }
    // To every link in list order.
    virtual void SendToAllClients(int32_t type, const void* data, uint32_t length, const void* second,
                                  uint32_t secondLength, int mode) {
        (void)type, (void)data, (void)length, (void)second, (void)secondLength, (void)mode;
    }
};

// The client game of this machine.
class EntityClientGame {
public:
    virtual ~EntityClientGame() = default;
    virtual EntityList& MainList() = 0;
    virtual EntityList& ActorList() = 0;
    // Appends the record to the client's changed-entity list.
    virtual void QueueChangedEntity(EntityRecord& record) = 0;
    // Takes the record off the client's lists and releases it.
    virtual void RemoveEntity(EntityRecord& record) = 0;
    virtual GameEntity* FindCellEntity(int32_t cellNumber) = 0;
    // The cell number a cell entity stands for (0 for other entities).
    virtual int32_t CellNumberOf(const GameEntity& cell) = 0;
    virtual GameEntity* FindCharBySlot(int32_t rosterSlot) = 0;
    virtual GameEntity* GetLocalPlayerChar() = 0;

    // What the game services ask of the client game; nothing until it has them.
    // The client's copy of that standard entity, or null.
    virtual GameEntity* GetStandardEntity(StandardEntity kind) {
        (void)kind;
        return nullptr;
    }
    // To the server (target 10, sender the client id); 0 when it could not go.
    virtual int SendMessage(int32_t type, const void* data, uint32_t length, const void* second, uint32_t secondLength,
                            int mode) {
        (void)type, (void)data, (void)length, (void)second, (void)secondLength, (void)mode;
        return 0;
    }
    // A dialog-line record (message 23's payload) as if it had arrived; the dialog player's answer.
    virtual float HandleDialogRecord(const uint8_t* record, uint32_t length) {
        (void)record, (void)length;
        return 0.0f;
    }
    // The sound environment of the room that holds the view; null when none.
    virtual const SoundEnvironment* ListenerSoundEnvironment() { return nullptr; }
};

// The game application: its flags, its clock and its console.
class EntityApp {
public:
    virtual ~EntityApp() = default;
    // Off while spawners set values that must not count as changes.
    virtual bool IsChangeTrackingOn() = 0;
    // The global game time in seconds.
    virtual float GameTime() = 0;
    // A line for the console window.
    virtual void ConsoleText(const char* text) = 0;
    // Any cheat word is on.
    virtual bool AreCheatsOn() = 0;
    // The client id belongs to the host's own player.
    virtual bool IsHostOwnClient(int32_t clientId) = 0;
    // The 1-based number of the scene cell that holds the point, 0 for none.
    virtual int32_t FindSceneCell(const GVector& point) = 0;
    // The mods' "mod"-prefixed file of that name as an override of a table just loaded.
    virtual void ApplyModOverride(DataTable& table, const char* modFileName) = 0;
};

// Movement, traces and actor contacts, which live above this layer.
class EntityPhysics {
public:
    virtual ~EntityPhysics() = default;
    // After every entity's update of a server tick.
    virtual void ServerCollisionPass(EntityList& list) = 0;
    // The actor-against-actor touch test.
    virtual bool TouchActor(GameEntity& actor, GameEntity& other) = 0;
    // A trace from start to end; true when it hits something, the entity hit (or null) in hitEntity.
    virtual bool Trace(const GVector& start, const GVector& end, uint32_t flags, GameEntity* ignore,
                       GameEntity*& hitEntity) = 0;
};

// Null uninstalls. The games install themselves while they exist.
void SetEntityServerGame(EntityServerGame* server);
void SetEntityClientGame(EntityClientGame* client);
void SetEntityApp(EntityApp* app);
void SetEntityPhysics(EntityPhysics* physics);

EntityServerGame* TheServerGame();
EntityClientGame* TheClientGame();
namespace entity_games {
// In the open only so that the lookup inlines: every variable's change asks it.
extern EntityApp* gApp;
} // namespace entity_games

// Never null: without an application, tracking is on, time 0, no console, no cheats.
inline EntityApp& TheEntityApp() {
    return *entity_games::gApp;
}
EntityPhysics* TheEntityPhysics();
