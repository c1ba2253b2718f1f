#pragma once

#include "player/presenter/AV_Object.h"
#include "player/presenter/AV_PointerArray.h"

#include <memory>
#include <optional>
#include <span>
#include <vector>

/// The Group node, and the base of every object with children. It keeps one object for each child node,
/// passes the frame's calls on to them, and hands pointer events that hit one of them to its sensors.
///
/// A frame costs what has changed in it rather than what the group holds. The first pass goes to the children
/// that have been marked below since it last reached them, or that it reaches at every frame; the second only
/// to those whose drawn area meets the clip, and to those that the first has reached. A group of many
/// children lists the marked ones as their marks come, and keeps their drawn areas side by side
/// (AV_ChildAreas), so that neither pass reads the others; a small group reads each child's flag.
class AV_Group : public AV_Object {
public:
    /// A sensor joins its parent while it is enabled, and leaves at the latest in its destroy().
    void addSensor(AV_Object& sensor);
    void removeSensor(const AV_Object& sensor);

    AV_Group(AV_Object& parent, SG_Node* node, AV_Object* layer);
    ~AV_Group() override;

    void update(SG_Field* field) override;
    void nodeDeleted(SG_Node* node) override;

    OS_Status start(double time) override;
    OS_Status stop() override;
    /// Does not take the changed mark: a subclass that sets it adds it to `parentChanged`.
    void prepare(RE_Renderer& renderer, bool parentChanged) override;
    [[nodiscard]] bool isPrepareIdleWhenClean() const override { return m_prepareIdleWhenClean; }
    /// That of the children, as the last first pass found.
    [[nodiscard]] RE_Rectangle getDrawnArea() const override { return m_drawnArea; }
    /// Remembers the top matrix, through which processEvent() maps the pointer until the next frame.
    OS_Status render(RE_Renderer& renderer, double time) override;
    bool needRender(RE_Renderer& renderer) override;
    OS_Status processEvent(AV_Event& event) override;
    void consumeEvent(const AV_Event& event) override;
    /// A point of the frame, in pixels from its centre with y upwards, in the group's coordinates as it
    /// was last drawn.
    [[nodiscard]] AV_Vector2 toLocal(AV_Vector2 scenePosition) const;
    /// The rest of the group and its order at 1, its first child from 2 on.
    void fetchParts(int depth) const override;

protected:
    OS_Status init() override;
    OS_Status destroy() override;

    /// Makes the children match `nodes`. Objects stay where their node has kept its order; nodes that were
    /// added through addChildren() go like any others.
    void syncChildren(std::span<SG_Node* const> nodes) { changeChildren(Change::kSync, nodes); }
    /// Both change the objects only, not the node's "children" field.
    void addChildren(std::span<SG_Node* const> nodes) { changeChildren(Change::kAdd, nodes); }
    void removeChildren(std::span<SG_Node* const> nodes) { changeChildren(Change::kRemove, nodes); }

    /// Counts the nodes, also those without an object.
    [[nodiscard]] int getChildCount() const { return static_cast<int>(m_children.size()); }
    /// Null outside the list and for a node without an object.
    [[nodiscard]] AV_Object* getChild(int position) const;

    /// Rearranges the positions of the children, which come ascending, into the order of drawing.
    virtual void sortChildren(std::span<int> /*positions*/) const {}
    /// Has sortChildren() asked again.
    void forgetDrawingOrder() { m_orderStale = true; }

    /// Draws the children, remembering the matrix like render(). Ends at the first failure if so asked.
    OS_Status renderChildren(RE_Renderer& renderer, double time, bool stopAtFailure);

    /// Passes the first pass on to a child, as prepare() does, for a subclass that chooses the child itself.
    void prepareChild(AV_Object& child, RE_Renderer& renderer, bool parentChanged);

    /// fetchParts() for the order at 1, and for the first child from 2 on: the group's own walk fetches those
    /// after it. The members that it reads lie among the first lines.
    void fetchOrder(int depth) const;

    /// The children that may be hit, the topmost first, until one is.
    virtual OS_Status offerToChildren(AV_Event& event);
    /// offerToChildren(), with this group as the hit object if it has sensors and a child is hit.
    OS_Status routeEvent(AV_Event& event);

private:
    enum class Change { kSync, kAdd, kRemove, kDrop };
    using Nodes = std::vector<SG_NodeRef>;

    struct Child {
        SG_NodeRef node;
        AV_Owned<> object;
        bool added = false; ///< By an event; the group then observes the node.
    };

    struct PendingChange {
        Change change;
        Nodes nodes;
    };

    class Walk;
    struct Index;

    /// Groups of this many children and more keep an Index; one that has less than half as many again drops
    /// it. Below, reading each child's flag costs less than keeping lists.
    static constexpr size_t kIndexFrom = 64;
    /// How far ahead the second pass loads the children that it visits, and the objects under them.
    static constexpr size_t kVisitFetchSteps = 4;

    void changeChildren(Change change, std::span<SG_Node* const> nodes);
    void applyChange(const PendingChange& pending);
    void matchChildren(const Nodes& nodes);
    void appendChildren(const Nodes& nodes);
    void takeOutChildren(const Nodes& nodes);
    void dropChildren(const SG_NodeRef& node);
    void createChild(const SG_NodeRef& node, bool added);
    void removeChild(Child child, size_t position);
    bool removeFirstChild(const SG_NodeRef& node);
    void updateDrawingOrder();
    void updateIndex(const std::vector<AV_Object*>& oldOrder);

    void listChild(AV_Object& child) override;
    void prepareAll(RE_Renderer& renderer, bool parentChanged, bool all);
    void prepareListed(RE_Renderer& renderer, bool parentChanged);
    void takeNewlyListed(size_t after, size_t& checked);
    void notePrepared(AV_Object& child, uint32_t position);
    [[nodiscard]] bool collectVisits(const RE_GraphicRenderer& graphics, const Walk& walk);

    /// What the passes walk. It is rebuilt only between walks, so that a child may change the children.
    /// It comes first, among the lines that fetchStart() asks for.
    std::vector<AV_Object*> m_drawingOrder;
    bool m_orderStale = false;
    int m_walks = 0;

    SG_MFNode* m_addChildren = nullptr;
    SG_MFNode* m_removeChildren = nullptr;
    SG_MFNode* m_childrenField = nullptr;

    std::vector<Child> m_children;
    std::vector<PendingChange> m_pendingChanges;

    std::optional<AV_PointerArray<AV_Object>> m_sensors; ///< From the first sensor on.
    std::unique_ptr<Index> m_index;                      ///< For a group of many children.
    RE_Matrix m_worldMatrix;
    RE_Rectangle m_drawnArea = kDrawsEverywhere;
    bool m_prepareIdleWhenClean = false; // Of every child, as the last walk over all of them found.
};
