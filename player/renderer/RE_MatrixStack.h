#pragma once

#include "player/renderer/RE_Matrix.h"

#include <vector>

/// The nested transformations of a scene walk. It is never empty, and starts with the identity.
class RE_MatrixStack {
public:
    /// Returns to the first matrix, which keeps its value.
    void reset() { m_matrices.resize(1); }

    /// Pushes a copy of the top matrix. References from top() do not survive this.
    void push() { m_matrices.push_back(top()); }

    /// Drops the top matrix unless it is the first.
    void pop()
    {
        if (m_matrices.size() > 1)
            m_matrices.pop_back();
    }

    [[nodiscard]] RE_Matrix& top() { return m_matrices.back(); }
    [[nodiscard]] const RE_Matrix& top() const { return m_matrices.back(); }

private:
    std::vector<RE_Matrix> m_matrices{RE_Matrix()};
};
