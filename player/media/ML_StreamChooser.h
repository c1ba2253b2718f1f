#pragma once

#include "player/media/decoding/ML_MediaDecoder.h"
#include "player/media/od/OD_ESDGraph.h"

#include <vector>

class ML_MediaSession;
class ML_MediaStream;
class OD_ObjectDescriptor;

/// Decides which of an object descriptor's streams a media object plays, and creates them on its session:
/// the first stream of media that can be decoded is the primary one; its object-descriptor stream and any
/// clock-reference stream come along as secondary ones.
class ML_StreamChooser {
public:
    /// Streams are appended to `streams` as they are made. The caller removes them, also after a failure.
    ML_StreamChooser(ML_MediaSession& session, const ML_DecoderContext& context,
                     std::vector<ML_MediaStream*>& streams)
        : m_session(session), m_context(context), m_streams(streams)
    {}

    /// Without a primary stream, fails with the reason why the last candidate could not be made.
    OS_Status choose(const OD_ObjectDescriptor& od);

    [[nodiscard]] ML_MediaStream* getPrimary() const { return m_primary; }

private:
    using Node = OD_ESDGraph::Node;

    void consider(const Node& root);
    void createPair(const Node* primary, const Node* secondary);
    ML_MediaStream* create(const Node& node, const char* role, OS_Status& failure);

    ML_MediaSession& m_session;
    ML_DecoderContext m_context;
    std::vector<ML_MediaStream*>& m_streams;
    ML_MediaStream* m_primary = nullptr;
    OS_Status m_primaryFailure = kOk;
    OS_Status m_secondaryFailure = kOk;
};
