#pragma once

#include "player/presenter/AV_Scene.h"

/// A script's way to the program that hosts the scene. Without a shell every call does nothing.
class AV_ScriptLink {
public:
    explicit AV_ScriptLink(const AV_Scene& scene) : m_shell(scene.getShell()) {}

    void openURL(const std::string& url, const std::string& parameter) const
    {
        if (m_shell)
            m_shell->openURL(url.c_str(), parameter.c_str());
    }

    void showDescription(const std::string& text) const
    {
        if (m_shell)
            m_shell->setDescription(text.c_str());
    }

    void showTitle(const std::string& text) const
    {
        if (m_shell)
            m_shell->setTitle(text.c_str());
    }

private:
    CL_Shell* m_shell;
};
