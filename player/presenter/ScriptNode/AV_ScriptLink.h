#pragma once

#include "player/presenter/AV_Scene.h"
#include "player/presenter/media/AV_MediaCreator.h"

#include <string>
#include <utility>

/// A script's way to the program that hosts the scene. Without a shell every call does nothing.
class AV_ScriptLink {
public:
    /// `linkBase` is what the links of the script's scene are relative to (AV_MediaCreator::getLinkBase).
    AV_ScriptLink(const AV_Scene& scene, std::string linkBase)
        : m_scene(&scene), m_shell(scene.getShell()), m_linkBase(std::move(linkBase))
    {}

    /// Of the presentation that holds the scene, also for a Script of an inlined one.
    [[nodiscard]] std::string getWorldURL() const { return m_scene->getURL(); }
    [[nodiscard]] double getFrameRate() const { return m_scene->getFrameRate(); }

    void openURL(const std::string& url, const std::string& parameter) const
    {
        if (m_shell)
            m_shell->openURL(AV_MediaCreator::resolveLink(url, m_linkBase).c_str(), parameter.c_str());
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
    const AV_Scene* m_scene;
    CL_Shell* m_shell;
    std::string m_linkBase;
};
