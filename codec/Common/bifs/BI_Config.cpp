/*
 * Copies the fields of a "BIFSConfig" node into a plain struct, so a later change to the node does
 * not reach a copy already taken; null or another type of node gives the defaults.
 */
#include "codec/Common/bifs/BI_Config.h"

#include "general/scenegraph/SG_Node.h"

BI_Config BI_Config::of(const SG_Node* node)
{
    if (!node || node->getTypeName() != "BIFSConfig")
        return {};
    // Each name must be a field of the given type, as the result is dereferenced at once.
    const auto number = [node](std::string_view name) {
        return node->getFieldAs<SG_SFInt32>(name)->getValue();
    };
    const auto flag = [node](std::string_view name) { return node->getFieldAs<SG_SFBool>(name)->getValue(); };
    return {
        .nodeIDbits = number("nodeIDbits"),
        .routeIDbits = number("routeIDbits"),
        .protoIDbits = number("PROTOIDbits"),
        .pixelWidth = number("pixelWidth"),
        .pixelHeight = number("pixelHeight"),
        .pixelMetric = flag("pixelMetric"),
        .hasSize = flag("hasSize"),
        .randomAccess = flag("randomAccess"),
        .usePredictiveMFFields = flag("usePredictiveMFFields"),
    };
}
