/*
 * Recognises QuantizationParameter nodes by their type name and stacks what they hold together
 * with their depth, by which the class's `leave` and `popTo` later end their scope.
 */
#include "codec/Common/bifs/coding/BI_QuantizationEnvironment.h"

#include "general/os/OS_Debug.h"
#include "general/scenegraph/SG_Node.h"

bool BI_QuantizationEnvironment::isParameterNode(const SG_Node& node)
{
    return node.getTypeName() == std::string_view("QuantizationParameter");
}

void BI_QuantizationEnvironment::push(const SG_Node& node, int depth)
{
    if (isParameterNode(node))
        m_stack.push_back({BI_QuantizationParameter::read(node), depth});
    else
        OS_LOG_ERROR(nullptr, "BI_QuantizationEnvironment : Can't push QPEnvironment with non QP node.\n");
}
