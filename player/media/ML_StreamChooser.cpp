/*
 * Picks the streams that play for one object descriptor and has the session create them. choose()
 * puts the descriptors in a dependence graph and walks its roots in order; consider() turns a root
 * into a pair of streams by its type, and createPair() makes the pair whole or takes it back. The
 * first complete pair with a primary stream sets m_primary, and later candidates for that place
 * are passed over. A failure does not end the walk: it is remembered, and becomes the result only
 * when no primary was found.
 */
#include "player/media/ML_StreamChooser.h"

#include "general/os/OS_Debug.h"
#include "player/media/ML_MediaSession.h"
#include "player/media/od/OD_Dump.h"
#include "player/media/od/OD_ObjectDescriptor.h"

namespace {

bool isMissingDecoder(OS_Status status)
{
    return status == kNoDecoderForStreamType || status == kNoDecoderForObjectType
           || status == kNoDecoderForVideoObjectType;
}

/// A stream that no decoder here can play is the user's to know of, and a host may look for this line,
/// which names the stream and what it holds: "ES 3 cannot be decoded: no decoder for object type (ML)
/// (stream type 4, object type 0x21)".
void sayMissingDecoder(const OD_ESDescriptor& esd, OS_Status status)
{
    OS_LOG_ERROR("Decoder", "ES %d cannot be decoded: %s (stream type %d, object type 0x%02X)", esd.ES_ID,
                 OS_getErrorString(status), static_cast<int>(esd.decoderConfig.streamType),
                 static_cast<unsigned>(esd.decoderConfig.objectTypeIndication));
}

} // namespace

OS_Status ML_StreamChooser::choose(const OD_ObjectDescriptor& od)
{
    OD_ESDGraph graph(OD_ESDGraph::Mode::kStreamDependence);
    for (const OD_ESDescriptor& esd : od.getESDs())
        graph.add(esd);
    // Must come before the roots are read: consider() expects to find the scene stream as the
    // first child of its object-descriptor stream.
    graph.linkSceneToOD();
    OD_Dump::trace(graph);

    for (const Node* orphan : graph.getOrphans())
        OS_LOG_WARNING(nullptr, "OD %d has orphan ES %d", od.objectDescriptorID, orphan->esd->ES_ID);
    m_streams.reserve(od.getESDCount());
    for (const Node* root : graph.getRoots())
        consider(*root);

    if (m_primary)
        return kOk;
    // A primary failure outranks a secondary one, and each variable holds only the latest.
    // kNoGoodStreams is left for a descriptor in which no creation failed, such as one with
    // nothing but a clock reference.
    OS_TRY(m_primaryFailure);
    OS_TRY(m_secondaryFailure);
    return kNoGoodStreams;
}

void ML_StreamChooser::consider(const Node& root)
{
    const OD_StreamType type = root.esd->decoderConfig.streamType;
    switch (type) {
    case OD_StreamType::kObjectDescriptor:
        if (root.children.empty()
            || root.children.front()->esd->decoderConfig.streamType != OD_StreamType::kSceneDescription)
            OS_LOG_WARNING(nullptr, "OD stream without associated BIFS stream for ES %d", root.esd->ES_ID);
        else
            createPair(root.children.front(), &root);
        break;
    case OD_StreamType::kSceneDescription:
    case OD_StreamType::kVisual:
    case OD_StreamType::kAudio:
    case OD_StreamType::kMPEGJ: createPair(&root, nullptr); break;
    default:
        OS_LOG_WARNING(nullptr, "Unsupported stream type for ES %d: %d", root.esd->ES_ID,
                       static_cast<int>(type));
        // Made whether or not a primary has been found; a failure here leaves m_primary as it is.
        if (type == OD_StreamType::kClockReference || type == OD_StreamType::kIPMP)
            createPair(nullptr, &root);
    }
}

/// Keeps both streams or neither. Either node may be null.
void ML_StreamChooser::createPair(const Node* primary, const Node* secondary)
{
    ML_MediaStream* candidate = nullptr;
    if (primary) {
        if (m_primary)
            return;
        if (!primary->children.empty())
            OS_LOG_WARNING(nullptr, "Ignoring secondary scalability streams for ES %d", primary->esd->ES_ID);
        candidate = create(*primary, "primary", m_primaryFailure);
        if (!candidate)
            return;
    }

    const bool complete = !secondary || create(*secondary, "secondary", m_secondaryFailure);
    if (candidate && complete) {
        m_primary = candidate;
    } else if (candidate) {
        // The candidate is still the last entry, because a create() that fails appends nothing. If
        // scene ES 1 was made and its ES 2 fails, ES 1 leaves the list and the session again, and
        // a later root can still become the primary.
        m_streams.pop_back();
        m_session.removeStream(*candidate);
    }
}

ML_MediaStream* ML_StreamChooser::create(const Node& node, const char* role, OS_Status& failure)
{
    ML_MediaStream* stream = nullptr;
    if (const OS_Status status = m_session.createStream(*node.esd, m_context, stream); status != kOk) {
        OS_LOG_WARNING(nullptr, "Could not create stream for %s ES %d: %s (%d)", role, node.esd->ES_ID,
                       OS_getErrorString(status), status);
        if (isMissingDecoder(status))
            sayMissingDecoder(*node.esd, status);
        failure = status;
        return nullptr;
    }
    return m_streams.emplace_back(stream);
}
