/*
 * Creates the configuration node once, and resets identifiers and PROTOs separately, leaving the
 * configuration alone.
 */
#include "codec/Common/bifs/BI_UpdateState.h"

#include "general/os/OS_Debug.h"

BI_UpdateState::BI_UpdateState()
{
    setConfigNode(m_nodeCreator.createNode("BIFSConfig").get());
}

void BI_UpdateState::forgetScene()
{
    m_nodes = {};
    m_routeIds.clear();
    m_protoIds.clear();
}

void BI_UpdateState::setSceneProtos(std::shared_ptr<SG_ProtoTable> protos)
{
    m_sceneProtos = std::move(protos);
    // A fresh creator, so that the last scene's PROTOs do not stay in scope.
    m_nodeCreator = {};
    m_nodeCreator.addProtoTable(m_sceneProtos);
}

bool BI_UpdateState::isDeprecatedVersion() const
{
    // Without a version pair the major version is 0, which does not count as deprecated.
    if (m_encoderVersion.major != 1 && m_encoderVersion.major != 2)
        return false;
    OS_LOG_WARNING(nullptr, "Deprecated Quorvan BIFS version=1 found.");
    return true;
}
