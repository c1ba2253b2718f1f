#pragma once

#include "codec/Common/bifs/coding/BI_QuantizationParameter.h"

#include <vector>

/// The QuantizationParameter nodes in scope while one access unit is read, each with the depth at which it
/// stands in the tree. One holds to the end of its list of siblings or, if local, for the next sibling.
class BI_QuantizationEnvironment {
public:
    [[nodiscard]] static bool isParameterNode(const SG_Node& node);

    /// Any other kind of node is logged and ignored.
    void push(const SG_Node& node, int depth);

    /// The parameters in force, or null. Valid until the next change.
    [[nodiscard]] const BI_QuantizationParameter* top() const
    {
        return m_stack.empty() ? nullptr : &m_stack.back().parameters;
    }

    /// A node at that depth has ended, and with it the local parameters that stood before it.
    void leave(int depth)
    {
        if (getTopDepth() == depth && top()->isLocal)
            m_stack.pop_back();
    }

    /// A list in a node at that depth has ended. Returns the depth of the parameters now in force, or -1.
    int popTo(int depth)
    {
        while (!m_stack.empty() && getTopDepth() > depth)
            m_stack.pop_back();
        return getTopDepth();
    }

private:
    struct Entry {
        BI_QuantizationParameter parameters;
        int depth;
    };

    [[nodiscard]] int getTopDepth() const { return m_stack.empty() ? -1 : m_stack.back().depth; }

    std::vector<Entry> m_stack;
};
