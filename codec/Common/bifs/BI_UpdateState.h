#pragma once

#include "codec/Common/bifs/BI_Config.h"
#include "codec/Common/bifs/BI_IdMap.h"
#include "codec/Common/bifs/anim/BI_DefNodeTable.h"
#include "codec/Common/bifs/coding/BI_BinaryTemplate.h"
#include "general/scenegraph/SG_NodeCreator.h"
#include "general/scenegraph/commands/SG_UpdateFrame.h"

/// The nodes that identifiers can refer to: those of the scene, or those of one PROTO body.
struct BI_NodeScope {
    BI_IdMap ids;
    SG_DEFTable defs; ///< Weak, so a node that a command deleted or a failed unit discarded is unknown.
};

/// What one BIFS stream remembers from one access unit to the next. Its decoder owns it and lends it to
/// the parser of each unit. One thread at a time.
class BI_UpdateState {
public:
    BI_UpdateState();
    BI_UpdateState(const BI_UpdateState&) = delete;
    BI_UpdateState& operator=(const BI_UpdateState&) = delete;

    /// The "BIFSConfig" node that holds the stream's configuration.
    [[nodiscard]] SG_Node* getConfigNode() const { return m_config.getValue(); }
    void setConfigNode(SG_Node* node) { m_config.setValue(node); }
    [[nodiscard]] BI_Config getConfig() const { return BI_Config::of(getConfigNode()); }

    [[nodiscard]] SG_NodeCreator& getNodeCreator() { return m_nodeCreator; }
    [[nodiscard]] BI_BinaryTemplate& getTemplate() { return m_template; }
    [[nodiscard]] BI_NodeScope& getNodes() { return m_nodes; }
    [[nodiscard]] BI_IdMap& getRouteIds() { return m_routeIds; }
    [[nodiscard]] BI_IdMap& getProtoIds() { return m_protoIds; }

    /// Forgets every identifier, as a scene replacement must.
    void forgetScene();

    /// Puts a scene's PROTOs in scope in place of the last one's, and keeps them alive until the next.
    void setSceneProtos(std::shared_ptr<SG_ProtoTable> protos);

    /// Whether identifiers come with names; each scene replacement says.
    [[nodiscard]] bool getUseNames() const { return m_useNames; }
    void setUseNames(bool useNames) { m_useNames = useNames; }

    /// Null in a command stream.
    [[nodiscard]] BI_DefNodeTable* getAnimationMask() const { return m_animationMask.get(); }
    void setAnimationMask(std::unique_ptr<BI_DefNodeTable> mask) { m_animationMask = std::move(mask); }

    [[nodiscard]] double getLastAnimationTime() const { return m_lastAnimationTime; }
    void setLastAnimationTime(double time) { m_lastAnimationTime = time; }

    /// The version of the configuration record: 2, or else 1.
    [[nodiscard]] int getVersion() const { return m_version; }
    void setVersion(int version) { m_version = version == 2 ? 2 : 1; }

    /// The version of the encoder, for the streams that are stamped with one.
    void setVersionPair(uint32_t major, uint32_t minor) { m_encoderVersion = {major, minor}; }

    /// Whether the encoder wrote predictive values and switch statements in their early form. Warns if so.
    [[nodiscard]] bool isDeprecatedVersion() const;

    /// Keeps a frame, and so the nodes in it, for as long as the state lives.
    void keepFrame(std::unique_ptr<SG_Frame> frame) { m_keptFrames.append(std::move(frame)); }

private:
    struct VersionPair {
        uint32_t major = 0;
        uint32_t minor = 0;
    };

    BI_NodeScope m_nodes;
    BI_IdMap m_routeIds;
    BI_IdMap m_protoIds;
    std::shared_ptr<SG_ProtoTable> m_sceneProtos;
    SG_UpdateFrame m_keptFrames{0.0};
    SG_NodeCreator m_nodeCreator;
    BI_BinaryTemplate m_template{m_nodeCreator};
    SG_SFNode m_config{"bifsConfig"};
    std::unique_ptr<BI_DefNodeTable> m_animationMask;
    double m_lastAnimationTime = 0.0;
    VersionPair m_encoderVersion;
    int m_version = 1;
    bool m_useNames = false;
};
