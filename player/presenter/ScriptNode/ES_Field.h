#pragma once

#include "player/presenter/ScriptNode/ES_Class.h"

#include <map>

/// The wrappers of a Script node's own fields, in the node's order.
using ES_FieldVector = std::vector<std::shared_ptr<ES_Field>>;
/// The wrappers of those fields of another node that a script has used, oldest first.
using ES_FieldList = std::vector<std::shared_ptr<ES_Field>>;

/// Binds a field, or one element of a list field, to its script value.
///
/// A script writes to a work copy and reads that back; the scene sees it at the commit, after the script has
/// returned. Wrappers form a tree: the host owns those of its node's fields, a list those of its elements,
/// and a node value those of that node's fields. Whoever may change the scene holds a share of the wrapper.
class ES_Field : public std::enable_shared_from_this<ES_Field> {
public:
    using Ptr = std::shared_ptr<ES_Field>;

    /// Which field an access gets.
    enum class Mode {
        kWrite, ///< the work copy, made now if need be
        kRead,  ///< the work copy if there is one, else the field itself
    };

    /// `depth` counts the node values between the Script node and the field. Null, logged, beyond the depth
    /// of any scene, which is within reach because work copies can form cycles.
    [[nodiscard]] static Ptr createField(SG_Field& field, int depth);

    ES_Field(SG_Field& field, int depth);
    ES_Field(ES_Field& list, int index);
    ~ES_Field();

    /// Null for a free object, for one that has outlived its wrapper, and for objects of no ES_Class.
    [[nodiscard]] static Ptr of(JSObject* object);

    [[nodiscard]] bool isElement() const { return !m_field; }
    [[nodiscard]] int getIndex() const { return m_index; }
    /// Null for an element.
    [[nodiscard]] SG_Field* getField() const { return m_field; }

    /// An element answers with its list. Null when the field's node has been deleted, and for an element
    /// that its list no longer has.
    [[nodiscard]] SG_Field* getWorkField(Mode mode);
    void dropWorkCopy() { m_workCopy.reset(); }

    /// Assigns the work copies of this tree to those fields whose scope allows it, and drops them all.
    void commit();

    /// A plain value, the one object bound to this wrapper, or null for a node value without a node.
    bool getJSValue(JSContext* cx, JS::MutableHandleValue value);
    bool setJSValue(JSContext* cx, JS::HandleValue value);

    /// For lists of vectors and nodes.
    [[nodiscard]] Ptr getElement(int index);

    /// For node values. A field's wrapper is made on first use, and dropped when the value changes.
    [[nodiscard]] SG_Node* getNode();
    /// False, logged, when the scene refuses the node there.
    bool setNode(SG_Node& node);
    /// Null, logged, when there is no such field.
    [[nodiscard]] Ptr getNodeField(const std::string& name, Mode mode);

private:
    [[nodiscard]] JSObject* getObject(JSContext* cx);
    void resetFieldList(SG_Node* node);

    SG_Type m_type;
    int m_depth;
    SG_Field* m_field = nullptr;
    SG_NodePin m_container;
    std::unique_ptr<SG_Field> m_workCopy;
    std::weak_ptr<ES_Field> m_list;
    int m_index = -1;
    JS::PersistentRootedObject m_object;

    std::map<int, Ptr> m_elements;
    SG_NodePin m_listedNode;
    ES_FieldList m_nodeFields; ///< Of `m_listedNode`.
};

/// The work field behind a bound object, or null.
[[nodiscard]] inline SG_Field* ES_workFieldOf(JSObject* object, ES_Field::Mode mode)
{
    const ES_Field::Ptr wrapper = ES_Field::of(object);
    return wrapper ? wrapper->getWorkField(mode) : nullptr;
}

/// The value of an SFBool, SFFloat, SFInt32, SFString or SFTime field.
bool ES_readPlainValue(JSContext* cx, const SG_Field& field, JS::MutableHandleValue value);
