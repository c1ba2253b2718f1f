#pragma once

#include <memory>
#include <string>
#include <string_view>

/// A name that most of its holders lack, as a DEF name: one pointer, and the text only where there is one.
class SG_RareName {
public:
    /// The empty text when there is no name.
    [[nodiscard]] const std::string& get() const
    {
        static const std::string none;
        return m_text ? *m_text : none;
    }
    [[nodiscard]] bool empty() const { return !m_text; }

    /// An empty name is none.
    void set(std::string_view name)
    {
        if (name.empty())
            m_text.reset();
        else if (m_text)
            m_text->assign(name);
        else
            m_text = std::make_unique<std::string>(name);
    }

private:
    std::unique_ptr<std::string> m_text;
};
