/*
 * Passes the node's title and then the strings of its info list to the scene's shell while the
 * object initialises; without a shell, each of them ends in a logged warning instead.
 */
#include "player/presenter/behaviour/AV_WorldInfo.h"

#include "general/os/OS_Debug.h"
#include "player/presenter/AV_Scene.h"

OS_Status AV_WorldInfo::init()
{
    const auto tell = [shell = getScene().getShell()](auto call, const std::string& text) {
        if (shell)
            (shell->*call)(text.c_str());
        else
            OS_LOG_WARNING("update",
                           "The host is not told the scene's title and information: it took no part");
    };
    if (SG_SFString* title = nullptr; find(title, "title"))
        tell(&CL_Shell::setTitle, title->getValue());
    if (SG_MFString* info = nullptr; find(info, "info")) {
        // Each string goes out as a call of its own, a missing one as empty text.
        for (const SG_MFString::Value& text : info->getValues())
            tell(&CL_Shell::setDescription, text.value_or(""));
    }
    return kOk;
}
