#pragma once

#include "general/scenegraph/SG_PseudoNodes.h"
#include "general/scenegraph/SG_Scene.h"

/// One scene command: the pseudo node "Update". Its fields say what to do, and its builder adds
/// what the command addresses and carries. Targets are weak: they may go before the command runs.
class SG_UpdateNode final : public SG_PseudoNode {
public:
    /// Told by the first letter of "action": "INSERT", "DELETE", "REPLACE" or "SCENEREPLACE".
    enum class Action : char { kInsert = 'I', kDelete = 'D', kReplace = 'R', kReplaceScene = 'S' };

    /// Told by the first letter of "what": "NODE", "FIELD", "INDEXEDVALUE" or "ROUTE".
    enum class Subject : char { kNode = 'N', kField = 'F', kIndexedValue = 'I', kRoute = 'R' };

    SG_UpdateNode();

    [[nodiscard]] SG_SFString& action() const { return field<SG_SFString>(0); }
    [[nodiscard]] SG_SFString& what() const { return field<SG_SFString>(1); }
    /// Milliseconds.
    [[nodiscard]] SG_SFTime& time() const { return field<SG_SFTime>(2); }
    /// Seconds.
    [[nodiscard]] SG_SFTime& timeStamp() const { return field<SG_SFTime>(3); }
    [[nodiscard]] SG_SFBool& absoluteTime() const { return field<SG_SFBool>(4); }
    [[nodiscard]] SG_SFInt32& position() const { return field<SG_SFInt32>(5); }
    /// The node to insert, or the replacing node.
    [[nodiscard]] SG_SFNode& node() const { return field<SG_SFNode>(6); }
    [[nodiscard]] SG_SFString& url() const { return field<SG_SFString>(7); }
    /// "ID": the DEF name of the node to replace or of the route to delete or replace.
    [[nodiscard]] SG_SFString& id() const { return field<SG_SFString>(8); }
    [[nodiscard]] SG_SFString& value() const { return field<SG_SFString>(9); }

    /// Any other letter gives a value that has no name.
    [[nodiscard]] Action getAction() const { return Action{action().getValue()[0]}; }
    [[nodiscard]] Subject getSubject() const { return Subject{what().getValue()[0]}; }

    /// Sets "time" from "timeStamp" unless it was given.
    void deriveTime();

    [[nodiscard]] SG_Node* getTargetNode() const { return m_targetNode.get(); }
    void setTargetNode(SG_Node* node) { m_targetNode = node; }

    /// The list that an indexed command or a node insertion changes. Any other field counts as none.
    [[nodiscard]] SG_MField* getTargetField() const { return m_targetField.get(); }
    void setTargetField(SG_Field* field) { m_targetField = SG_fieldCast<SG_MField>(field); }

    /// The field that a field replacement overwrites.
    [[nodiscard]] SG_Field* getReplacedField() const { return m_replacedField.get(); }
    void setReplacedField(SG_Field* field) { m_replacedField = field; }

    /// Whether something that the command addresses has been deleted since.
    [[nodiscard]] bool hasLostTarget() const;

    /// The new value of a field replacement, or the new element of an indexed command.
    [[nodiscard]] SG_Field* getValueField() const { return m_valueField.get(); }
    void setValueField(std::unique_ptr<SG_Field> field) { m_valueField = std::move(field); }

    /// The route to insert, or the replacing route.
    [[nodiscard]] SG_Route* getRoute() const { return m_route.get(); }
    void setRoute(std::unique_ptr<SG_Route> route) { m_route = std::move(route); }
    [[nodiscard]] std::unique_ptr<SG_Route> releaseRoute() { return std::move(m_route); }

    /// The scene that a scene replacement carries. These hide the calls of `SG_Node`, which are of
    /// no use for a command.
    [[nodiscard]] SG_Scene* getScene() const { return m_carriedScene.get(); }
    void setScene(std::unique_ptr<SG_Scene> scene) { m_carriedScene = std::move(scene); }

private:
    ~SG_UpdateNode() override = default;

    void releaseContents() override;

    template <typename F>
    [[nodiscard]] F& field(int index) const
    {
        return static_cast<F&>(*getField(index));
    }

    SG_WeakNode m_targetNode;
    SG_Weak<SG_MField> m_targetField;
    SG_WeakField m_replacedField;
    std::unique_ptr<SG_Scene> m_carriedScene;
    std::unique_ptr<SG_Field> m_valueField;
    std::unique_ptr<SG_Route> m_route;
};

/// Removes one trailing line feed, if there is one.
void SG_StripNewline(std::string& text);
