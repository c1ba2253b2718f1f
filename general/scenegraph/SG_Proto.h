#pragma once

#include "general/scenegraph/SG_Reservation.h"
#include "general/scenegraph/SG_Scene.h"

/// How BIFS codes one interface field of a PROTO.
struct SG_ProtoAnnotation {
    /// The quantisation category whose bit count is given with it.
    static constexpr int kLinearScalar = 13;

    uint8_t quantCategory = 0;
    uint8_t quantBits = 0;
    uint8_t animCategory = 0;
    double minValue = 0;
    double maxValue = 0;
};

/// A PROTO definition or one of its instances. The node's fields are the interface, and the body is
/// a scene of its own. An instance has a copy of the body, in which routes carry the IS mappings.
///
/// To declare one: `SG_makeNode<SG_Proto>(name)`, `appendField` for the interface, then the body's
/// root, routes and `addIS`, and last `SG_Scene::addProto`.
class SG_Proto final : public SG_Node {
public:
    explicit SG_Proto(std::string_view name);

    using SG_Node::asProto;
    [[nodiscard]] SG_Proto* asProto() override { return this; }

    [[nodiscard]] SG_Scene& getBodyScene() { return m_body; }
    [[nodiscard]] const SG_Scene& getBodyScene() const { return m_body; }

    /// An EXTERNPROTO has a url and no body.
    [[nodiscard]] bool isExtern() const { return m_isExtern; }
    void setExtern(bool isExtern) { m_isExtern = isExtern; }
    [[nodiscard]] SG_MFString& getUrl() { return m_url; }

    /// The place among the declarations, by which printers list PROTOs.
    [[nodiscard]] int getOrder() const { return m_order; }
    void setOrder(int order) { m_order = order; }

    /// One for each interface field, or none. Instances share those of their definition.
    void setAnnotations(std::vector<SG_ProtoAnnotation> annotations);
    [[nodiscard]] std::span<const SG_ProtoAnnotation> getAnnotations() const;

    /// All zeros for a field that has none.
    [[nodiscard]] SG_ProtoAnnotation getAnnotation(int fieldIndex) const;

    /// Maps a field of a body node to one of this PROTO's fields. False unless both are given, their
    /// types are equal, and their scopes are equal or the body field is an exposedField.
    bool addIS(SG_Field* bodyField, SG_Field* interfaceField);

    /// Null when the body field is not mapped.
    [[nodiscard]] SG_Field* findInterfaceField(const SG_Field* bodyField) const;

    /// A new instance of this definition. Null, logged, when no SG_Reservation is left for its body.
    [[nodiscard]] SG_Ref<SG_Proto> createInstance();

    /// Notifies every interface field so that its value reaches the body, even where the IS route has
    /// delivered in this cascade. Whoever reads an instance calls this after its last field.
    void publishFields();

    void accept(SG_Visitor& visitor);

private:
    struct Mapping {
        SG_WeakField bodyField;
        SG_Weak<SG_Route> inwardRoute;
    };

    struct Origin {
        SG_WeakField bodyField; // Tells a field from a later one at the same address.
        int interfaceIndex = 0;
    };

    enum class OnRouteError { kStop, kGoOn };

    ~SG_Proto() override;

    [[nodiscard]] SG_NodeRef makeCopy(SG_NodeCopies& copies) const override;
    void releaseContents() override;

    [[nodiscard]] static SG_Field* findCorrespondingField(const SG_NodeCopies& copies,
                                                          const SG_Field* original);
    void completeCopy(const SG_Proto& original, SG_NodeCopies& copies, OnRouteError onRouteError);
    void copyISTable(const SG_Proto& original, const SG_NodeCopies& copies);
    void copyRoutes(const SG_Proto& original, const SG_NodeCopies& copies, OnRouteError onRouteError);
    void connectIS();
    SG_Route* addISRoute(SG_Field& source, SG_Field& destination);
    void rearmIS(int interfaceIndex);

    SG_Scene m_body;
    SG_MFString m_url{"url", SG_Type::kMFURL};
    std::vector<std::vector<Mapping>> m_isTable; // By interface field.
    std::unordered_map<const SG_Field*, Origin> m_origins;
    std::shared_ptr<const std::vector<SG_ProtoAnnotation>> m_annotations;
    size_t m_instanceSize = 0;    // Of a definition, as last measured.
    SG_Reservation m_reservation; // Of an instance, for its body.
    int m_order = 0;
    bool m_isExtern = false;
};

/// Sorts names of PROTOs in the table into the order of their declarations; ties keep their order.
void SG_SortProtoNames(std::span<std::string> names, const SG_ProtoTable& table);
