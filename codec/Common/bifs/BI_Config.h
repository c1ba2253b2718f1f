#pragma once

#include <cstdint>

class SG_Node;

/// The values of a "BIFSConfig" node that decoding and the player ask for. All are zero without such a node.
struct BI_Config {
    [[nodiscard]] static BI_Config of(const SG_Node* node);

    int nodeIDbits = 0;
    int routeIDbits = 0;
    int protoIDbits = 0;
    int32_t pixelWidth = 0;
    int32_t pixelHeight = 0;
    bool pixelMetric = false;
    bool hasSize = false;
    bool randomAccess = false;
    bool usePredictiveMFFields = false;
};
