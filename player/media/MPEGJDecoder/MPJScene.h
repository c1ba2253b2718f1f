#pragma once

#include "general/scenegraph/SG_Scene.h"
#include "player/media/MPEGJDecoder/MPJNode.h"

#include <atomic>
#include <map>
#include <memory>

/// Serves the scene table of lumisto/mpegj.h for one terminal, and owns the node handles given out through
/// it.
///
/// Contexts and handles are serial numbers, never addresses, so whatever the library passes is looked up and
/// a stale one is simply not found. A call shares the bridge and the scene's mutex while it runs, and so
/// survives the end of both the terminal and the scene. That mutex guards all that is not atomic here.
class MPJScene final : public SG_Observer, public std::enable_shared_from_this<MPJScene> {
public:
    /// Fills the player's part of the block's scene table. The block is borrowed until close.
    [[nodiscard]] static std::shared_ptr<MPJScene> open(SG_Scene& scene, MPJTerminal& block);
    /// For open.
    MPJScene(SG_Scene& scene, MPJTerminal& block);

    /// Ends every handle and the context. The library is not called again.
    void close();

    /// While set, the library may be waiting for its threads with the scene's mutex held; so a call that
    /// cannot get the mutex gives up. Needs no lock.
    void setWindingDown(bool isWindingDown) { m_isWindingDown = isWindingDown; }

    [[nodiscard]] MPJNodeHandle addHandle(SG_Node& node);
    /// Null, with a warning, for anything but a live handle of this bridge.
    [[nodiscard]] MPJNode* findHandle(MPJNodeHandle handle) const;

    /// The library's callbacks.
    MPJStatus notifyEventOut(MPJNodeHandle handle, int32_t outID, const MPJValue& value) const;
    MPJStatus getNewFieldValue(const MPJNodeValue& node, int fieldIndex, MPJValue& value) const;

    void nodeDeleted(SG_Node* node) override;
    void update(SG_Field* field) override;

private:
    static MPJStatus findNode(MPJSceneContext context, int32_t nodeId, MPJNodeHandle* outNode);
    static MPJStatus sendEventIn(MPJNodeHandle handle, int32_t inID, const MPJValue* value);
    static MPJStatus readEventOut(MPJNodeHandle handle, int32_t outID, MPJValue* outValue);
    static MPJStatus startListenEventOut(MPJNodeHandle handle, int32_t outID);
    static MPJStatus stopListenEventOut(MPJNodeHandle handle, int32_t outID);
    static MPJStatus getNodeType(MPJNodeHandle handle, int32_t* outType);
    static MPJStatus getNodeIDFromName(MPJTerminal* block, const char* defName, int32_t* outNodeId);
    static MPJStatus modifyRouteTo(MPJNodeHandle from, int32_t outID, MPJNodeHandle to, int32_t inID,
                                   int32_t add);

    template <typename Body>
    MPJStatus runLocked(Body body);
    template <typename Body>
    static MPJStatus withScene(const std::shared_ptr<MPJScene>& bridge, Body body);
    template <typename Body>
    static MPJStatus withNode(MPJNodeHandle handle, const char* whenDeleted, Body body);

    [[nodiscard]] bool waitForMutex();
    [[nodiscard]] MPJNodeHandle getHandleOf(SG_Node& node);
    void endHandles();

    const std::shared_ptr<OS_Mutex> m_mutex;
    const MPJSceneContext m_context;
    MPJTerminal* m_block; ///< Null after close.
    SG_Scene* m_scene;    ///< Null once it is deleted, and after close.
    std::map<MPJNodeHandle, std::unique_ptr<MPJNode>> m_handles;
    MPJNodeHandle m_lastHandle;
    std::atomic<bool> m_isWindingDown = false;
};
