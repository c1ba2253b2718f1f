#pragma once

#include "general/scenegraph/SG_Reservation.h"
#include "general/scenegraph/fields/SG_Field.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

/// Base of the single-value fields.
class SG_SField : public SG_Field {
public:
    static constexpr bool includes(SG_Type type) { return !SG_isListType(type); }

protected:
    using SG_Field::SG_Field;
};

/// `SG_SFBool`, `SG_SFFloat`, `SG_SFTime` (seconds) and `SG_SFInt32`.
template <SG_Type Type, typename T>
class SG_SFScalar final : public SG_SField {
public:
    static constexpr SG_Type kType = Type;
    using Value = T;

    explicit SG_SFScalar(std::string_view name = {}, T value = {}) : SG_SField(Type, name)
    {
        setValue(value);
    }

    [[nodiscard]] T getValue() const { return m_value; }
    void getValueInto(T& value) const { value = m_value; }

    /// For writing without a notification.
    [[nodiscard]] T& getMutableValue() { return m_value; }

    void setValue(T value)
    {
        m_value = value;
        changed();
    }

    bool setValueFromPointer(const T* value)
    {
        if (value)
            setValue(*value);
        return value != nullptr;
    }

    [[nodiscard]] std::unique_ptr<SG_Field> clone() const override
    {
        return std::make_unique<SG_SFScalar>(*this);
    }

private:
    bool assign(const SG_Field& other) override
    {
        setValue(static_cast<const SG_SFScalar&>(other).m_value);
        return true;
    }

    T m_value{};
};

/// `SG_SFVec2f`, `SG_SFVec3f`, `SG_SFColor` (red, green, blue) and `SG_SFRotation` (axis, angle).
template <SG_Type Type, size_t Size>
class SG_SFVector final : public SG_SField {
public:
    static constexpr SG_Type kType = Type;
    using Value = std::array<float, Size>;
    static constexpr Value kInitialValue = Type == SG_Type::kSFRotation ? Value{0, 1} : Value{};

    explicit SG_SFVector(std::string_view name = {}, const Value& value = kInitialValue)
        : SG_SField(Type, name)
    {
        setValue(value);
    }

    [[nodiscard]] const Value& getValue() const { return m_value; }

    /// For writing without a notification.
    [[nodiscard]] Value& getMutableValue() { return m_value; }

    void setValue(const Value& value)
    {
        m_value = value;
        changed();
    }

    template <std::convertible_to<float>... Components>
    requires(sizeof...(Components) == Size) void setValue(Components... components)
    {
        setValue(Value{static_cast<float>(components)...});
    }

    /// Takes the first `Size` floats; false when there are fewer.
    bool setValueFromArray(std::span<const float> components)
    {
        if (components.size() < Size)
            return false;
        Value value;
        std::copy_n(components.begin(), Size, value.begin());
        setValue(value);
        return true;
    }

    [[nodiscard]] std::unique_ptr<SG_Field> clone() const override
    {
        return std::make_unique<SG_SFVector>(*this);
    }

private:
    bool assign(const SG_Field& other) override
    {
        setValue(static_cast<const SG_SFVector&>(other).m_value);
        return true;
    }

    Value m_value{};
};

/// A text or a block of bytes. Having no text, as at construction, differs from an empty text.
/// Observers are told once more when the field goes.
class SG_SFString final : public SG_SField {
public:
    static constexpr SG_Type kType = SG_Type::kSFString;

    /// A kind that is no single-string kind gives `kSFString`.
    explicit SG_SFString(std::string_view name = {}, SG_Type kind = kType);
    SG_SFString(std::string_view name, std::string_view text);
    SG_SFString(const SG_SFString&) = default;
    ~SG_SFString() override;

    [[nodiscard]] bool hasText() const { return m_hasText; }

    /// Empty when there is no text.
    [[nodiscard]] const std::string& getValue() const { return m_text; }
    [[nodiscard]] size_t getLength() const { return m_text.size(); }

    /// Stores the text up to its first NUL; null leaves no text.
    void setValue(const char* text);
    void setValue(std::string_view text);

    /// Stores all the bytes, NULs included.
    void setValueWithLength(std::string_view bytes);

    [[nodiscard]] std::unique_ptr<SG_Field> clone() const override;

private:
    bool assign(const SG_Field& other) override;
    void releaseValue() override;
    void store(std::string_view bytes);

    std::string m_text;
    bool m_hasText = false;
    SG_MemoryCharge m_charge;
};

/// An uncompressed picture: rows from the bottom up, one byte for each component of a pixel.
class SG_SFImage final : public SG_SField {
public:
    static constexpr SG_Type kType = SG_Type::kSFImage;
    static constexpr int kMaxComponents = 4;
    static constexpr int64_t kMaxPixels = 4096 * 4096;

    struct Value {
        int width = 0;
        int height = 0;
        int components = 0;
        std::vector<uint8_t> pixels; ///< Always width x height x components bytes.
    };

    [[nodiscard]] static bool isValidSize(int width, int height, int components);

    explicit SG_SFImage(std::string_view name = {});
    SG_SFImage(std::string_view name, int width, int height, int components, std::span<const uint8_t> pixels);

    [[nodiscard]] const Value& getValue() const { return m_value; }

    /// For filling the picture in place.
    [[nodiscard]] std::span<uint8_t> getMutablePixels() { return m_value.pixels; }

    /// Bytes that `pixels` lacks are zero. An invalid size is logged and changes nothing.
    bool setValue(int width, int height, int components, std::span<const uint8_t> pixels = {});

    [[nodiscard]] std::unique_ptr<SG_Field> clone() const override;

private:
    bool assign(const SG_Field& other) override;

    Value m_value;
    SG_MemoryCharge m_charge;
};
