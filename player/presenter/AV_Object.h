#pragma once

#include "general/os/OS_Status.h"
#include "general/scenegraph/SG_Node.h"
#include "player/media/od/OD_Types.h"
#include "player/presenter/AV_Event.h"
#include "player/renderer/RE_Renderer.h"

#include <climits>
#include <concepts>
#include <memory>
#include <tuple>
#include <utility>

class AV_BindableManager;
class AV_Material;
class AV_MediaCreator;
class AV_Scene;
class AV_Texture;
enum class AV_BindableType;

/// Takes an object out of the scene; see AV_Object.
struct AV_Remover {
    void operator()(AV_Object* object) const;
};

/// A maker's hold on a scene object. Resetting it removes the object.
template <typename T = AV_Object>
using AV_Owned = std::unique_ptr<T, AV_Remover>;

/// Presents one node at one place in the scene; a node that is used twice has two objects.
///
/// The maker of an object owns it: create(), initialise(), then start() and stop() along with its own, and
/// last a reset of the AV_Owned. Calls come on the host's thread, or under the scene graph's mutex.
///
/// Setting any field runs routes, commands and scripts at once, and these may remove any object, also one
/// whose code is on the stack. A removed object stops observing and has its destroy() called there and then,
/// but it and its node are freed only when the outermost frame, input event or notification ends. So after
/// a send(), or a call that may lead to one, `this` and all borrowed objects, nodes and fields are still
/// valid; but what the object owns may be gone or replaced, and it must not acquire more if isRemoved().
class AV_Object : public SG_Observer {
public:
    /// `layer` is the layer that the object draws in, or null.
    AV_Object(AV_Object& parent, SG_Node* node, AV_Object* layer);

    /// Makes the object for a node, not yet initialised. Null for no node, for a type that is not presented
    /// (logged), for a node that would lie below itself, and for an object that is no `Kind`.
    template <std::derived_from<AV_Object> Kind>
    [[nodiscard]] static AV_Owned<Kind> create(AV_Object& parent, SG_Node* node, AV_Object* layer)
    {
        std::unique_ptr<AV_Object> object = construct(parent, node, layer);
        if (!dynamic_cast<Kind*>(object.get()))
            return nullptr;
        return AV_Owned<Kind>(static_cast<Kind*>(object.release()));
    }

    /// The same for the root of a scene or a child of a group, which may be of any kind that canStandAlone().
    [[nodiscard]] static AV_Owned<> create(AV_Object& parent, SG_Node* node, AV_Object* layer);

    /// Makes an object of a class that the maker has chosen itself, not yet initialised.
    template <std::derived_from<AV_Object> Class>
    [[nodiscard]] static AV_Owned<Class> make(AV_Object& parent, SG_Node* node, AV_Object* layer)
    {
        return AV_Owned<Class>(std::make_unique<Class>(parent, node, layer).release());
    }

    /// Runs init(). An object that is removed meanwhile is destroyed only afterwards, so init() need not
    /// look out for that. An object whose init() failed stays in the scene.
    OS_Status initialise();

    /// A field that the object observes has changed.
    void update(SG_Field* /*field*/) override {}

    /// The fields of its own node that the object observes share one entry in the node.
    [[nodiscard]] bool watches(const SG_Field& field) const override;

    /// Set and clear the started flag. `time` is the scene time, in seconds like all times here.
    virtual OS_Status start(double time);
    virtual OS_Status stop();

    /// Once a frame, before prepare(), for the objects given to AV_Scene::addPreActivable().
    virtual void tick(double /*time*/) {}
    /// After the ticks of a frame, and after each input event, once the events that these sent have gone
    /// where routes take them: for the same objects, in the same order, and again while
    /// AV_Scene::awaitCascadeEnd() is called meanwhile.
    virtual void endCascade(double /*time*/) {}

    /// The first pass of a frame: works out matrices and bounds, and tells the graphic renderer what changed
    /// and what is opaque. `parentChanged` says that an ancestor moved or repainted this object.
    virtual void prepare(RE_Renderer& /*renderer*/, bool /*parentChanged*/) {}

    /// Whether the first pass would find nothing to do in this subtree when nothing in it has been marked,
    /// nor has an ancestor changed, since it last ran: a group then leaves the subtree out. False where the
    /// pass does work of its own at every frame, such as recording a background's occluder.
    [[nodiscard]] virtual bool isPrepareIdleWhenClean() const { return true; }

    /// For a child of a group: whether this object or one below it has been marked since its group last
    /// passed the first pass on to it, or the group has not done so yet.
    [[nodiscard]] bool hasChangesBelow() const { return m_listed; }
    /// Called as a group passes the first pass on to the object.
    void clearChangesBelow()
    {
        m_listed = false;
        ++t_prepared;
    }

    /// A rectangle of frame pixels that holds all that the second pass draws of this object, as the last
    /// first pass that reached it found, and outside which its render() does nothing else either;
    /// kDrawsEverywhere where no such rectangle is known. A group leaves out of the second pass the children
    /// whose rectangle misses the clip, unless the first pass of the frame reached them.
    [[nodiscard]] virtual RE_Rectangle getDrawnArea() const { return kDrawsEverywhere; }
    static constexpr RE_Rectangle kDrawsEverywhere{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    /// Inverted, and gives way to whatever it is united with.
    static constexpr RE_Rectangle kDrawsNothing{INT_MAX, INT_MAX, INT_MIN, INT_MIN};

    /// The second pass: draws. Both passes get a renderer that has a graphic renderer. The status says why
    /// the object or one of its parts could not be drawn. An object logs the failure of a part and draws the
    /// others all the same (renderPart()), an OrderedGroup stops at it, and AV_Scene::render returns its own.
    virtual OS_Status render(RE_Renderer& /*renderer*/, double /*time*/) { return kOk; }

    /// Whether the object must be drawn again. In the first pass a Shape asks its appearance, which asks the
    /// material and the texture.
    virtual bool needRender(RE_Renderer& /*renderer*/) { return false; }

    /// Offers an event to the subtree. A hit is recorded in the event; the status is for failures.
    virtual OS_Status processEvent(AV_Event& /*event*/) { return kOk; }

    /// How a sensor, or a group on behalf of its sensors, reacts to the pointer.
    virtual void consumeEvent(const AV_Event& /*event*/) {}

    /// Starts loading what the passes will read `depth` steps below this object, whose first lines were asked
    /// for earlier: at 1 the rest of the object and the first lines of its parts, at 2 what their own call
    /// with 1 asks for, and so on. A group's walk calls it a turn for each step ahead of an object, so that
    /// the chain of objects under each child of a large group is loaded in the turns before it. It only
    /// reads.
    virtual void fetchParts(int /*depth*/) const {}

    /// Asks for the first lines of an object whose class the caller may not know, so that the object can be
    /// read in a later turn. They hold the whole of most objects, and what a group's fetchParts() reads.
    static void fetchStart(const AV_Object* object) { fetchLines<kStartBytes>(object); }

    /// Whether the subtree is no more than a video that could be written straight to the screen.
    [[nodiscard]] virtual bool canBlitDirectly() const { return false; }
    /// Whether what this object shows can change without a mark of its own or of another object, because
    /// it polls media or a sub-scene while it is drawn. A scene without such objects, in which nothing has
    /// been marked since its last frame, skips the passes. An object whose answer changes calls
    /// recountChangesUnasked().
    [[nodiscard]] virtual bool changesUnasked() const { return false; }
    /// How often objects on this thread have been marked as changed.
    [[nodiscard]] static uint64_t countChanges() { return t_changes; }
    /// How many objects groups on this thread have passed the first pass on to.
    [[nodiscard]] static uint64_t countPrepared() { return t_prepared; }
    /// And the second.
    [[nodiscard]] static uint64_t countRendered() { return t_rendered; }

    /// False for the parts of an appearance, which leave state in the renderer that only a Shape undoes.
    [[nodiscard]] virtual bool canStandAlone() const { return true; }

    [[nodiscard]] AV_Scene& getScene() const { return m_scene; }

    /// The nearest Inline, or else the scene.
    [[nodiscard]] virtual AV_MediaCreator& getMediaOwner() { return m_parent->getMediaOwner(); }

    /// The layer for this object's children; a layer answers itself.
    [[nodiscard]] virtual AV_Object* getLayer() { return m_layer; }

    /// The scene and every layer have a manager, which calls updateBindable() when it binds another node.
    [[nodiscard]] virtual AV_BindableManager* getBindableManager() { return nullptr; }
    virtual void updateBindable(AV_BindableType type);

    /// A Shape and its appearance answer with the material.
    [[nodiscard]] virtual AV_Material* getMaterial() { return nullptr; }

    /// A texture announces itself, or a new image, to its parent. The call travels up to the Shape and from
    /// there to the geometry, which may keep the texture (or null) until the next call.
    virtual void setTexture(AV_Texture* texture);

    /// Null for the scene, and for an object that stands in for a missing node.
    [[nodiscard]] SG_Node* getNode() const { return m_node.get(); }

    /// The node's DEF name, or "noName".
    [[nodiscard]] const char* getName() const;

    /// The node's type and DEF name, or else the line of the scene on which it begins, for a message.
    [[nodiscard]] std::string describe() const;

    /// Logs that a medium of the node cannot be used, and why unless the status is kOk.
    void reportUnusableMedia(const std::string& url, OS_Status status,
                             const char* failure = "cannot be opened");
    /// Logs that a URL leads to a stream of another kind than `wanted`, such as "a sound stream", and what
    /// it is instead.
    void reportOtherStream(const std::string& url, OD_StreamType found, const char* wanted);

    /// Null for the scene.
    [[nodiscard]] AV_Object* getParent() const { return m_parent; }

    /// Null also when the parent is of another kind: a scene can put any node anywhere.
    template <typename Kind>
    [[nodiscard]] Kind* getParentAs() const
    {
        return dynamic_cast<Kind*>(m_parent);
    }

    template <typename Kind>
    [[nodiscard]] Kind* getGrandparentAs() const
    {
        return m_parent ? m_parent->getParentAs<Kind>() : nullptr;
    }

    [[nodiscard]] bool isStarted() const { return m_started; }
    [[nodiscard]] bool isRemoved() const { return m_removed; }

protected:
    /// For the scene itself.
    explicit AV_Object(AV_Scene& scene) : m_scene(scene) {}

    /// Finds and observes the fields and makes the objects that this one owns.
    virtual OS_Status init() { return kOk; }

    /// Resets every AV_Owned, lets media go and leaves the lists that the object has joined. It is called
    /// once, after init() whatever that answered, and with nothing observed any more.
    virtual OS_Status destroy() { return kOk; }

    static constexpr size_t kCacheLine = 64;
    static constexpr size_t kStartBytes = 128;

    /// Starts loading the memory lines that hold `size` bytes from `start`, which may be null.
    template <size_t size>
    static void fetchLines(const void* start)
    {
        if (!start)
            return;
        const auto* bytes = static_cast<const char*>(start);
        for (size_t offset = 0; offset < size; offset += kCacheLine)
            __builtin_prefetch(bytes + offset);
        __builtin_prefetch(bytes + size - 1);
    }

    /// Starts loading the lines of a larger object beyond those that fetchStart() asked for.
    template <typename Class>
    static void fetchRest(const Class* object)
    {
        static_assert(sizeof(Class) > kStartBytes);
        fetchLines<sizeof(Class) - kStartBytes>(reinterpret_cast<const char*>(object) + kStartBytes);
    }

    /// fetchParts() for a part that is one step below its owner.
    static void fetchPart(const AV_Object* part, int depth)
    {
        if (depth == 1)
            fetchStart(part);
        else if (part)
            part->fetchParts(depth - 1);
    }

    /// Renders a part of this object, and logs its failure.
    static void renderPart(AV_Object& part, RE_Renderer& renderer, double time);

    [[nodiscard]] static RE_GraphicRenderer& graphicsOf(RE_Renderer& renderer)
    {
        return *renderer.getGraphicRenderer();
    }

    /// For a start() or stop() that leaves out what its base class would do.
    void setStarted(bool started) { m_started = started; }

    /// Tells the scene whether changesUnasked() holds now.
    void recountChangesUnasked();

    /// The layer that this object itself draws in, even if it is a layer.
    [[nodiscard]] AV_Object* getParentLayer() const { return m_layer; }

    /// Something that shows has changed. The mark is taken in the first pass and never cleared in the
    /// second, so that a change made between the two still reaches the next frame.
    void markChanged()
    {
        m_changed = true;
        ++t_changes;
        listChanges();
    }
    /// Has the groups above pass the next first pass on to this object, as if it had been marked.
    void listChanges();
    [[nodiscard]] bool isChanged() const { return m_changed; }
    bool takeChanged()
    {
        const bool changed = m_changed;
        m_changed = false;
        return changed;
    }

    /// Points `field` at the node's field of that name and class; null and false when there is none.
    template <typename Field>
    bool find(Field*& field, std::string_view name) const
    {
        field = m_node ? m_node->getFieldAs<Field>(name) : nullptr;
        return field != nullptr;
    }

    /// find(), and update() hears of every change from now on.
    template <typename Field>
    bool observe(Field*& field, std::string_view name)
    {
        field = nullptr; // find() may have set it, which does not make this its observer
        return observeIn(m_node.get(), field, name);
    }

    /// observe(), and update() is called for the present value too.
    template <typename Field>
    bool follow(Field*& field, std::string_view name)
    {
        if (!observe(field, name))
            return false;
        update(field);
        return true;
    }

    /// observe() for a field of another node, or of none, in place of the one that `field` points at. Call it
    /// again whenever the field that holds that node changes.
    template <typename Field>
    bool observeIn(const SG_Node* node, Field*& field, std::string_view name)
    {
        if (field)
            stopWatching(*field);
        field = node ? node->getFieldAs<Field>(name) : nullptr;
        if (field && !m_removed)
            startWatching(*field);
        return field != nullptr;
    }

    /// Logs "<field> field missing in <place> (BIFS codec problem ?)" and gives kInternalError:
    ///
    ///     if (!follow(m_size, "size"))
    ///         return missingField("size", "Rectangle");
    static OS_Status missingField(const char* field, const char* place);

    /// Sets an output of the node, unless it is missing or this object has been removed.
    template <typename Field, typename... Value>
    void send(Field* field, const Value&... value)
    {
        if (field && !m_removed)
            field->setValue(value...);
    }

    /// The same for all the values of a list.
    template <typename Field, typename Values>
    void sendList(Field* field, const Values& values)
    {
        if (field && !m_removed)
            field->setValues(values);
    }

    /// Some work is done once for a node, however often it is used, by its primary object. This makes the
    /// object the primary if the node has none, and tells whether it has just become so. A primary steps down
    /// when it is removed, so the others should ask again each time.
    bool claimNode();
    [[nodiscard]] bool isPrimary() const { return m_node && m_node->getPresenter() == this; }
    /// If this object is the primary, makes another object of the node the primary in its place, or none.
    void handNodeTo(AV_Object* successor)
    {
        if (isPrimary() && (!successor || successor->m_node.get() == m_node.get()))
            m_node->setPresenter(successor);
    }

    /// Null while there is none. Do not keep it beyond the call.
    template <typename Class>
    [[nodiscard]] Class* getPrimary() const
    {
        return m_node ? dynamic_cast<Class*>(static_cast<AV_Object*>(m_node->getPresenter())) : nullptr;
    }

private:
    friend struct AV_Remover;
    friend class AV_Group; // Which places its children in its order, and lists them.

    /// The position of an object that is no child of a group: a part, the root of a scene or a PROTO's body,
    /// which its owner prepares itself.
    static constexpr uint32_t kNoGroup = UINT32_MAX;
    /// That of a child that its group has not placed in its order yet.
    static constexpr uint32_t kUnplaced = UINT32_MAX - 1;

    /// A child of this group has become listed.
    virtual void listChild(AV_Object& /*child*/) {}

    enum class Phase : uint8_t { kNew, kInitialising, kRemovalPending, kInitialised };

    [[nodiscard]] static std::unique_ptr<AV_Object> construct(AV_Object& parent, SG_Node* node,
                                                              AV_Object* layer);
    [[nodiscard]] bool mayAdopt(const SG_Node& node) const;
    void remove();

    /// The bit of `m_watchedFields` that stands for the field, or 0 for a field observed on its own.
    [[nodiscard]] uint64_t watchBit(const SG_Field& field) const;
    void startWatching(SG_Field& field);
    void stopWatching(SG_Field& field);

    static thread_local uint64_t t_changes;
    static thread_local uint64_t t_prepared;
    static thread_local uint64_t t_rendered;

    AV_Scene& m_scene;
    AV_Object* m_parent = nullptr;
    AV_Object* m_layer = nullptr;
    SG_NodePin m_node;
    uint64_t m_watchedFields = 0; // By index; the node tells of their changes through one entry.
    /// In the drawing order of the group whose child this is; see AV_Group.
    uint32_t m_position = kNoGroup;
    Phase m_phase = Phase::kNew;
    bool m_started : 1 = false;
    bool m_changed : 1 = false;
    bool m_listed : 1 =
        false; // This object, as a child of a group, is to be prepared; see hasChangesBelow().
    bool m_removed : 1 = false;
    bool m_countedAsUnasked : 1 = false;
};
