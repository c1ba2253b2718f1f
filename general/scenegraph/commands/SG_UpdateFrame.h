#pragma once

#include "general/scenegraph/commands/SG_Frame.h"
#include "general/scenegraph/commands/SG_UpdateNode.h"

/// The scene commands of one time stamp. It is applied once: that hands the routes and scenes which
/// the commands carry over to the scene.
class SG_UpdateFrame final : public SG_Frame {
public:
    explicit SG_UpdateFrame(double time);

    void addUpdate(SG_Ref<SG_UpdateNode> command);
    [[nodiscard]] std::span<const SG_Ref<SG_UpdateNode>> getUpdates() const { return m_commands; }

    /// The builder's note that one of the commands replaces the scene.
    [[nodiscard]] bool isSceneReplace() const { return m_isSceneReplace; }
    void setSceneReplace(bool isSceneReplace) { m_isSceneReplace = isSceneReplace; }

    /// After `rewind`, `nextUpdate` gives each command in turn and then null.
    void rewind() { m_cursor = 0; }
    SG_UpdateNode* nextUpdate();

    /// Runs every command, also after one has failed.
    bool apply(SG_Scene& scene) override;

    /// Runs one command. False when what it addresses or carries is missing or deleted, or when an
    /// indexed deletion fails; a value that a field refuses does not count.
    static bool processUpdate(SG_UpdateNode& command, SG_Scene& scene);

    /// Deletes the commands and the frames after this one.
    void clear();

private:
    std::vector<SG_Ref<SG_UpdateNode>> m_commands;
    std::optional<size_t> m_cursor;
    bool m_isSceneReplace = false;
};
