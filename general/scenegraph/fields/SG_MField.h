#pragma once

#include "general/scenegraph/fields/SG_SField.h"

#include <optional>

/// Base of the list fields: changes any list by index without knowing its class.
///
/// Inserting takes 0 to the count. Setting at or past the end first pads the list. Where an index
/// is `kLast`, inserting appends, and setting and removing mean the last element. Any other index
/// gives false, no change and no notification.
class SG_MField : public SG_Field {
public:
    static constexpr int kLast = -1;

    /// Setting an element never pads a list beyond this length.
    static constexpr int kMaxPaddedCount = 1 << 20;

    static constexpr bool includes(SG_Type type) { return SG_isListType(type); }

    [[nodiscard]] virtual int getCount() const = 0;
    [[nodiscard]] virtual int getScalarsPerElement() const { return 1; }

    /// An unnamed single-value field of the element type; a string keeps the list's kind.
    [[nodiscard]] std::unique_ptr<SG_Field> newElementField() const;

    /// Such a field holding the element; null outside the list.
    [[nodiscard]] virtual std::unique_ptr<SG_Field> getElementField(int index) const = 0;

    /// Both give false for null or a field of another type than the elements'.
    virtual bool setElementFromField(int index, const SG_Field* field) = 0;
    virtual bool insertElementFromField(int index, const SG_Field* field) = 0;

    /// `kLast` on an empty list succeeds without a change.
    bool removeElement(int index);

    /// Empties the list without a notification.
    virtual void clear() = 0;

    /// Gives spare storage back.
    virtual bool pack() = 0;

protected:
    using SG_Field::SG_Field;

    [[nodiscard]] bool contains(int index) const { return index >= 0 && index < getCount(); }

    /// Where an insertion or a set goes, by the rules above.
    [[nodiscard]] std::optional<size_t> insertPosition(int index) const;
    [[nodiscard]] std::optional<size_t> setPosition(int index) const;

private:
    /// Removes an existing element and notifies.
    virtual void erase(size_t position) = 0;
};

/// `SG_MFBool` (bytes, 0 or 1), `SG_MFTime` and `SG_MFInt32`. Pads with zeros.
template <SG_Type Type, typename T>
class SG_MFScalar final : public SG_MField {
public:
    static constexpr SG_Type kType = Type;
    using Value = T;
    using ElementField =
        SG_SFScalar<SG_elementType(Type), std::conditional_t<Type == SG_Type::kMFBool, bool, T>>;

    explicit SG_MFScalar(std::string_view name = {});
    SG_MFScalar(std::string_view name, std::span<const T> values);

    /// Valid until the next change.
    [[nodiscard]] std::span<const T> getValues() const { return m_values; }

    /// Null outside the list.
    [[nodiscard]] T* getValuePointer(int index)
    {
        return contains(index) ? m_values.data() + index : nullptr;
    }

    bool insertValue(int index, T value);
    bool appendValue(T value) { return insertValue(kLast, value); }
    bool setValue(int index, T value);
    bool setValues(std::span<const T> values);

    [[nodiscard]] int getCount() const override { return static_cast<int>(m_values.size()); }
    [[nodiscard]] std::unique_ptr<SG_Field> getElementField(int index) const override;
    bool setElementFromField(int index, const SG_Field* field) override;
    bool insertElementFromField(int index, const SG_Field* field) override;
    void clear() override { m_values.clear(); }
    bool pack() override;
    [[nodiscard]] std::unique_ptr<SG_Field> clone() const override;

private:
    bool assign(const SG_Field& other) override;
    void erase(size_t position) override;

    std::vector<T> m_values;
    SG_MemoryCharge m_charge;
};

/// Base of the five lists of floats, which keep all their elements in one flat array.
class SG_MFFltVector : public SG_MField {
public:
    static constexpr bool includes(SG_Type type)
    {
        return type == SG_Type::kMFFloat || (type >= SG_Type::kMFVec3f && type <= SG_Type::kMFRotation);
    }

    /// All the floats; valid until the next change. Call `changed` after writing in place.
    [[nodiscard]] std::span<const float> getValues() const { return m_values; }
    [[nodiscard]] std::span<float> getMutableValues() { return m_values; }

    /// One element's floats; empty outside the list. Takes `kLast`.
    [[nodiscard]] std::span<const float> getElement(int index) const;

    /// What pads the list: 0 0 1 0 for rotations, else zeros.
    [[nodiscard]] std::span<const float> getDefaultElement() const;

    /// These take one element's floats from the front of `element`; false when it is too short.
    bool insertElement(int index, std::span<const float> element);
    bool appendElement(std::span<const float> element) { return insertElement(kLast, element); }
    bool setElement(int index, std::span<const float> element);

    /// Takes as many whole elements as there are in `floats`.
    bool setValues(std::span<const float> floats);

    [[nodiscard]] int getCount() const final { return static_cast<int>(m_values.size() / m_stride); }
    [[nodiscard]] int getScalarsPerElement() const final { return static_cast<int>(m_stride); }
    void clear() final { m_values.clear(); }
    bool pack() final;

protected:
    SG_MFFltVector(SG_Type type, std::string_view name, size_t stride);

private:
    bool assign(const SG_Field& other) final;
    void erase(size_t position) final;

    std::vector<float> m_values;
    size_t m_stride;
    SG_MemoryCharge m_charge;
};

/// `SG_MFFloat`, `SG_MFVec2f`, `SG_MFVec3f`, `SG_MFColor` and `SG_MFRotation`.
template <SG_Type Type, size_t Size>
class SG_MFVector final : public SG_MFFltVector {
public:
    static constexpr SG_Type kType = Type;
    using ElementField = std::conditional_t<Size == 1, SG_SFFloat, SG_SFVector<SG_elementType(Type), Size>>;

    explicit SG_MFVector(std::string_view name = {});
    SG_MFVector(std::string_view name, std::span<const float> floats);

    /// The one-float forms of `SG_MFFloat`.
    bool setValue(int index, float value) { return setElement(index, {&value, 1}); }
    bool appendValue(float value) { return appendElement({&value, 1}); }

    [[nodiscard]] std::unique_ptr<SG_Field> getElementField(int index) const override;
    bool setElementFromField(int index, const SG_Field* field) override;
    bool insertElementFromField(int index, const SG_Field* field) override;
    [[nodiscard]] std::unique_ptr<SG_Field> clone() const override;
};

/// A list of texts, each kept up to its first NUL. Pads with entries that have no text.
class SG_MFString final : public SG_MField {
public:
    static constexpr SG_Type kType = SG_Type::kMFString;
    using Value = std::optional<std::string>;
    using Text = std::optional<std::string_view>;

    /// A kind that is no string-list kind gives `kMFString`.
    explicit SG_MFString(std::string_view name = {}, SG_Type kind = kType);

    /// Valid until the next change.
    [[nodiscard]] std::span<const Value> getValues() const { return m_values; }

    /// Null outside the list and for an entry without text.
    [[nodiscard]] const std::string* getString(int index) const;

    bool insertString(int index, Text text);
    bool appendString(Text text) { return insertString(kLast, text); }
    bool setString(int index, Text text);
    bool setValues(std::span<const Value> texts);
    bool setValues(std::span<const std::string> texts);

    [[nodiscard]] int getCount() const override { return static_cast<int>(m_values.size()); }
    [[nodiscard]] std::unique_ptr<SG_Field> getElementField(int index) const override;
    bool setElementFromField(int index, const SG_Field* field) override;
    bool insertElementFromField(int index, const SG_Field* field) override;
    void clear() override;
    bool pack() override;
    [[nodiscard]] std::unique_ptr<SG_Field> clone() const override;

    /// The line of the scene text on which the first string begins, for the messages about what the
    /// strings hold, such as a Script's code; 0 when it is not known. It goes with the strings to a clone
    /// and to a field that they are assigned to, and any other change forgets it.
    [[nodiscard]] int getFirstLine() const { return m_firstLine; }
    void setFirstLine(int line) { m_firstLine = line; }

private:
    bool assign(const SG_Field& other) override;
    bool store(std::span<const Value> texts, int firstLine);
    void erase(size_t position) override;
    /// Whether the list may grow by one entry that takes `textBytes` on its own.
    [[nodiscard]] bool mayAdd(size_t textBytes) const;
    void recharge() { m_charge.set(m_values.capacity() * sizeof(Value) + m_textBytes); }

    int m_firstLine = 0; // First, where the field's own members leave room.
    std::vector<Value> m_values;
    size_t m_textBytes = 0; ///< What the texts take on the heap.
    SG_MemoryCharge m_charge;
};

extern template class SG_MFScalar<SG_Type::kMFBool, uint8_t>;
extern template class SG_MFScalar<SG_Type::kMFTime, double>;
extern template class SG_MFScalar<SG_Type::kMFInt32, int32_t>;
extern template class SG_MFVector<SG_Type::kMFFloat, 1>;
extern template class SG_MFVector<SG_Type::kMFVec2f, 2>;
extern template class SG_MFVector<SG_Type::kMFVec3f, 3>;
extern template class SG_MFVector<SG_Type::kMFColor, 3>;
extern template class SG_MFVector<SG_Type::kMFRotation, 4>;
