#pragma once

#include "codec/Common/bifs/anim/BI_AnimField.h"
#include "general/scenegraph/SG_Node.h"

/// The animation mask of a BIFS-Anim stream: the fields that its frames change, each with its decoding
/// state. The mask names nodes of a scene that does not exist yet when the stream opens, so it stays in its
/// coded form until the first frame.
struct BI_DefNodeTable {
    struct FieldEntry {
        SG_WeakField field; ///< Once it is gone its values are still read, but not applied.
        BI_FieldCoding coding;
        BI_AnimField state;
    };

    struct NodeEntry {
        std::vector<FieldEntry> fields;
    };

    std::vector<uint8_t> codedBytes;
    int firstCodedBit = 0; ///< In the first byte.
    bool isRead = false;

    /// In the order of the mask, which is that of the frames.
    std::vector<NodeEntry> nodes;
};
