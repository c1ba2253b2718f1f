#pragma once

#include "player/presenter/ScriptNode/ES_Field.h"

/// What the classes of the list fields share: a "length" and indexed elements.
class ES_ArrayClass : public ES_Class {
public:
    /// For the texts in a list, and the text of one: a million elements may all be the same long string.
    static constexpr size_t kMaxTextBytes = 64 << 20;

    /// `gap` is the run of blanks in the class's "not found" message.
    constexpr ES_ArrayClass(SG_Type type, const char* name, const char* gap)
        : ES_Class(name, kMethods), m_type(type), m_gap(gap)
    {}

    [[nodiscard]] static const ES_ArrayClass& of(SG_Type type)
    {
        return static_cast<const ES_ArrayClass&>(*ES_findArrayClass(type));
    }

    [[nodiscard]] SG_Type getType() const { return m_type; }

    /// A free array of these very values; null on failure.
    [[nodiscard]] JSObject* create(JSContext* cx, const JS::HandleValueArray& elements) const;

    /// False, logged, for an index that no field may have.
    [[nodiscard]] bool checkIndex(int index) const;

    /// Reads "length" and the elements. Fails for a length that no field may have.
    bool getElements(JSContext* cx, JS::HandleObject array, JS::MutableHandleValueVector elements) const;

    /// "[ a, b ]".
    [[nodiscard]] virtual std::optional<std::string> toString(JSContext* cx, JS::HandleObject array) const;

    ES_Access getProperty(JSContext* cx, JS::HandleObject array, const ES_Key& key,
                          JS::MutableHandleValue value) const override;
    /// Replaces the whole list: the field takes the other array's elements and its length.
    bool assign(JSContext* cx, JS::HandleObject array, JS::HandleValue value) const final;

    /// Sets "length": the elements beyond it go, and those it adds have the element type's default value.
    /// A bound array changes its field, and so sends the event at the commit. False, logged, for a length
    /// that is no whole number or that no field may have.
    bool setLength(JSContext* cx, JS::HandleObject array, JS::HandleValue value) const;

protected:
    ~ES_ArrayClass() = default;

    /// Null, logged, when the array has outlived its field.
    [[nodiscard]] SG_MField* getList(JSObject* array, ES_Field::Mode mode) const;
    /// False, logged, beyond `kMaxTextBytes`.
    [[nodiscard]] bool checkText(size_t bytes) const;

private:
    static bool toStringMethod(const ES_Call& call);
    static constexpr ES_Method kMethods[] = {{"toString", toStringMethod}};

    bool construct(const ES_Call& call) const final;

    [[nodiscard]] virtual bool checkArgument(unsigned position, const JS::Value& value) const = 0;
    virtual bool readElement(JSContext* cx, ES_Field& wrapper, const SG_MField& list, int index,
                             JS::MutableHandleValue value) const = 0;
    virtual bool setElements(JSContext* cx, JS::HandleObject array, JS::HandleValueVector elements) const = 0;
    /// What a free array gets for each element that a longer length adds.
    virtual bool newElement(JSContext* cx, JS::MutableHandleValue element) const = 0;
    bool resizeStore(JSContext* cx, JS::HandleObject array, int count) const;
    /// The text of an element with its leading blank.
    [[nodiscard]] virtual std::optional<std::string> format(JSContext* cx, JS::HandleValue element) const = 0;

    SG_Type m_type;
    const char* m_gap;
};

/// The two families.
[[nodiscard]] const ES_Class* ES_findScalarArrayClass(SG_Type type);
[[nodiscard]] const ES_Class* ES_findObjectArrayClass(SG_Type type);

/// The node that an SFNode object refers to; null for any other value.
[[nodiscard]] SG_Node* SFNode_getNode(const JS::Value& value);
