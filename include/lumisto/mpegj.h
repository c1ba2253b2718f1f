/** @file
 * The interface between the player and the library that runs MPEG-J applications, "lmsmp4mpegjlib" in the
 * maker's folder. That library is not part of the player.
 *
 * For each MPEG-J stream the player makes one MPJTerminal and calls
 *
 *     MPJSetTerminalDispatchTable, init, MPJSetSceneDispatchTable, { start, decode..., stop }..., close
 *
 * The library reaches the scene through the terminal's scene table, from any thread:
 *
 *     int32_t id;
 *     MPJNodeHandle node;
 *     MPJValue on = {.kind = kMPJBool, .count = 1, .boolean = 1};
 *     if (terminal->scene.getNodeIDFromName(terminal, "Timer", &id) == kMPJOk
 *         && terminal->scene.findNode(terminal->scene.context, id, &node) == kMPJOk)
 *         terminal->scene.sendEventIn(node, 1, &on);
 *
 * Each such call takes the scene's mutex, which the player usually holds when it calls the library. What the
 * player calls may therefore use the scene table itself, but only stop and close may wait for another thread
 * that does. If they wait, that thread's call gives up with kMPJNoScene.
 */
#pragma once

#include <stdint.h>
#include <stdlib.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    kMPJMagic = 12345,
    /** The second argument of the two functions that exchange the tables. */
    kMPJInterfaceVersion = 1
};

typedef enum MPJStatus {
    kMPJOk = 0,
    kMPJFailed = 1,  /**< a bad index or argument, or a value that does not suit the field */
    kMPJNoScene = 2, /**< the scene or the terminal is gone */
    kMPJBadNode = 3, /**< the handle has ended, or its node has been deleted */
    kMPJOutOfMemory = 5,
    kMPJNoCallback = 6
} MPJStatus;

/** Both are opaque, never 0 and never used twice. */
typedef uintptr_t MPJSceneContext;
/** Ends when the scene's root is replaced, and with its terminal. */
typedef uintptr_t MPJNodeHandle;

enum MPJValueKind {
    kMPJBool = 1,
    kMPJColor = 2,
    kMPJFloat = 3,
    kMPJInt32 = 4,
    kMPJNode = 5,
    kMPJRotation = 6,
    kMPJString = 7,
    kMPJTime = 8,
    kMPJVec2f = 9,
    kMPJVec3f = 10
};

enum MPJNodeKind { kMPJExistingNode = 0, kMPJNewNode = 1 };

/** The player gives only existing nodes, and all zeros for none. */
typedef struct MPJNodeValue {
    uint32_t kind; /**< an MPJNodeKind */
    union {
        MPJNodeHandle handle; /**< of an existing node */
        uintptr_t type;       /**< of a new node: its number in ISO/IEC 14496-1, from 1 to 118 */
    };
    int32_t id;
    void* source[2]; /**< the library's own name for a new node, which getNewFieldValue receives */
} MPJNodeValue;

typedef struct MPJValue MPJValue;

/** The value of a field. Texts and element arrays come from malloc, so either side can release them. */
struct MPJValue {
    uint32_t kind;  /**< an MPJValueKind */
    uint32_t count; /**< of the elements; 1 for a single value */
    uint32_t isMultiple;
    uint32_t reserved;
    union {
        MPJNodeValue node;
        int32_t boolean;
        int32_t integer;
        double time;
        float floats[4];    /**< as many as the kind has: a rotation is its axis and then its angle */
        char* text;         /**< null when it is empty */
        MPJValue* elements; /**< of a multiple value: single values of the same kind */
    };
};

/** Frees what the value points to. It is then of no kind. */
static inline void MPJReleaseValue(MPJValue* value)
{
    if (value->isMultiple) {
        for (uint32_t i = 0; value->kind == kMPJString && value->elements && i < value->count; ++i)
            free(value->elements[i].text);
        free(value->elements);
    } else if (value->kind == kMPJString) {
        free(value->text);
    }
    value->kind = value->count = value->isMultiple = 0;
}

enum MPJSceneEvent { kMPJSceneReplaced = 1 /**< every node handle has ended */ };

typedef struct MPJTerminal MPJTerminal;

/** An inID counts the fields of a node that receive events, and an outID those that send them, from 0. */
typedef struct MPJSceneDispatchTable {
    MPJSceneContext context;
    void* reserved;

    /** The same node gives the same handle. */
    MPJStatus (*findNode)(MPJSceneContext context, int32_t nodeId, MPJNodeHandle* outNode);
    /** The value stays the caller's. MFNode, MFBool and image fields cannot be set. */
    MPJStatus (*sendEventIn)(MPJNodeHandle node, int32_t inID, const MPJValue* value);
    /** Releases what the value held, so a new one must be zeroed. Each node in it gets a new handle. */
    MPJStatus (*readEventOut)(MPJNodeHandle node, int32_t outID, MPJValue* outValue);
    /** These two give kMPJFailed also when they succeed. */
    MPJStatus (*startListenEventOut)(MPJNodeHandle node, int32_t outID);
    MPJStatus (*stopListenEventOut)(MPJNodeHandle node, int32_t outID);
    /** The type is always -1. */
    MPJStatus (*getNodeType)(MPJNodeHandle node, int32_t* outType);
    MPJStatus (*getNodeIDFromName)(MPJTerminal* terminal, const char* defName, int32_t* outNodeId);
    /** Adds or removes a route. Removing one that does not exist succeeds. */
    MPJStatus (*modifyRouteTo)(MPJNodeHandle from, int32_t outID, MPJNodeHandle to, int32_t inID,
                               int32_t add);

    /** The library's three. They run on the thread that changes the scene, which holds its mutex. */
    MPJStatus (*sceneEventNotification)(MPJTerminal* terminal, int32_t event);
    /** The value lasts as long as the call. */
    MPJStatus (*eventOutNotification)(MPJTerminal* terminal, MPJNodeHandle node, int32_t outID,
                                      const MPJValue* value);
    /** Asked for every field of a new node, in order. The player releases the value, and keeps the field's
     * default where it does not suit. Any failure abandons the node. */
    MPJStatus (*getNewFieldValue)(MPJTerminal* terminal, void* source0, void* source1, int32_t fieldIndex,
                                  MPJValue* outValue);
} MPJSceneDispatchTable;

/** All five are needed. Only the result of init counts, and no close follows its failure. */
typedef struct MPJTerminalDispatchTable {
    MPJStatus (*init)(MPJTerminal* terminal);
    MPJStatus (*close)(MPJTerminal* terminal);
    /** One access unit, which lasts as long as the call. Time stamps are in ticks of its stream. */
    MPJStatus (*decode)(MPJTerminal* terminal, int64_t DTS, int64_t CTS, const uint8_t* data,
                        uint32_t length);
    MPJStatus (*start)(MPJTerminal* terminal);
    MPJStatus (*stop)(MPJTerminal* terminal);
} MPJTerminalDispatchTable;

/** The player's; it stays in place until close has returned. */
struct MPJTerminal {
    uint32_t magic; /**< kMPJMagic */
    MPJSceneDispatchTable scene;
    MPJTerminalDispatchTable terminal;
    void* reserved[2];
};

/** The library's exports, each of which fills in its functions. It must also export "CreateInstance", which
 * the player looks for and never calls. */
typedef MPJStatus (*MPJSetTerminalDispatchTableFunction)(MPJTerminalDispatchTable* table, int32_t version);
typedef MPJStatus (*MPJSetSceneDispatchTableFunction)(MPJSceneDispatchTable* table, int32_t version);

#ifdef __cplusplus
}
#endif
