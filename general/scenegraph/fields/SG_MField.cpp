/*
 * Implements the list fields: plain scalars, float tuples stored flat with a stride, and texts
 * that may be null. An edit of one element resolves the index, asks whether the memory budget
 * allows the growth, stores, updates the charge and then calls `changed`; a refusal before the
 * store leaves the list as it was and tells nobody. Replacing a whole list skips the budget
 * question. The conversions to and from element fields go through these same edits.
 */
#include "general/scenegraph/fields/SG_MField.h"

#include "general/os/OS_Debug.h"

namespace {

// The widest element is a rotation with 4 floats. The buffers for copied and default elements have
// this size, so a wider vector type would need it raised.
constexpr size_t kMaxStride = 4;

template <typename T>
auto iteratorAt(std::vector<T>& values, size_t position)
{
    return values.begin() + static_cast<ptrdiff_t>(position);
}

/// Keeps the storage where it suffices. The source may lie in `values`: a field can be routed to itself.
template <typename T>
void replaceAll(std::vector<T>& values, std::span<const T> source)
{
    // A source longer than the list cannot lie inside it, so `assign`, which must not read from
    // its own vector, is allowed here.
    if (source.size() > values.size()) {
        values.assign(source.begin(), source.end());
        return;
    }
    // A source that starts further on in the same list is copied forward, which is sound for an
    // overlap in that direction. One that starts at the front is already in place.
    if (source.data() != values.data())
        std::ranges::copy(source, values.begin());
    // Comes after the copy, because shrinking first could destroy a source that lies in this list.
    values.resize(source.size());
}

template <typename T>
void storePadded(std::vector<T>& values, size_t position, T value)
{
    // Setting position 5 in a list of 3 makes it 6 long, with elements 3 and 4 zero, or null for
    // texts.
    if (position >= values.size())
        values.resize(position + 1);
    values[position] = std::move(value);
}

/// Whether a list may grow to `size` elements, which a reallocation holds twice for a moment.
template <typename T>
bool mayGrow(const std::vector<T>& values, size_t size)
{
    if (size <= values.capacity())
        return true;
    // Allows for a vector that doubles as it grows: a full list of 8 that needs 9 asks for room
    // for 16, and one that needs 40 asks for 40.
    return SG_NodeMemory::hasRoomFor(std::max(size, 2 * values.capacity()) * sizeof(T));
}

template <typename T>
size_t storageOf(const std::vector<T>& values)
{
    return values.capacity() * sizeof(T);
}

/// Gives spare storage back, unless the copy that this makes would not fit.
template <typename T>
void packList(std::vector<T>& values)
{
    // The request to shrink is not binding, so callers read the capacity again afterwards instead
    // of assuming that it equals the size.
    if (values.capacity() > values.size() && SG_NodeMemory::wouldFit(values.size() * sizeof(T)))
        values.shrink_to_fit();
}

size_t heapBytesOf(const SG_MFString::Value& value)
{
    return value ? SG_heapBytes(*value) : 0;
}

/// A copy of one element, which may come from the very list that is about to grow.
std::array<float, kMaxStride> copyElement(std::span<const float> element)
{
    std::array<float, kMaxStride> copy{};
    std::ranges::copy(element, copy.begin());
    return copy;
}

// With its overloads, lets `SG_MFVector` treat a single float like the wider tuples.
std::array<float, 1> floatsOf(const SG_SFFloat& field)
{
    return {field.getValue()};
}

template <SG_Type Type, size_t Size>
std::array<float, Size> floatsOf(const SG_SFVector<Type, Size>& field)
{
    return field.getValue();
}

SG_MFString::Value toValue(SG_MFString::Text text)
{
    // Cuts at the first NUL character: "ab", NUL, "cd" becomes "ab". Without one, `find` gives
    // `npos` and the whole text stays. Null stays null and does not become an empty text.
    return text ? SG_MFString::Value(text->substr(0, text->find('\0'))) : std::nullopt;
}

SG_MFString::Text textOf(const SG_SFString& field)
{
    return field.hasText() ? SG_MFString::Text(field.getValue()) : std::nullopt;
}

} // namespace

std::unique_ptr<SG_Field> SG_MField::newElementField() const
{
    return makeField(SG_elementType(getKind()));
}

bool SG_MField::removeElement(int index)
{
    // Removing the last element of an empty list counts as done, without a notification; an
    // explicit index 0 fails there.
    if (index == kLast && getCount() == 0)
        return true;
    const int position = index == kLast ? getCount() - 1 : index;
    if (!contains(position))
        return false;
    erase(static_cast<size_t>(position));
    return true;
}

std::optional<size_t> SG_MField::insertPosition(int index) const
{
    // For insertion `kLast` means behind the last element. A list of 3 takes positions 0 to 3, and
    // there is no padding.
    const int position = index == kLast ? getCount() : index;
    if (position < 0 || position > getCount())
        return std::nullopt;
    return static_cast<size_t>(position);
}

std::optional<size_t> SG_MField::setPosition(int index) const
{
    // For setting, `kLast` means the existing last element, so on an empty list it becomes -1 and
    // is refused.
    const int position = index == kLast ? getCount() - 1 : index;
    if (position < 0)
        return std::nullopt;
    // Setting the position right behind the end appends, whatever the length. Only a larger gap is
    // limited, so that one stray index cannot fill memory with padding.
    if (position > getCount() && position >= kMaxPaddedCount) {
        OS_LOG_ERROR("Field", "index %d lies too far past the end of field %s", index, getName().c_str());
        return std::nullopt;
    }
    return static_cast<size_t>(position);
}

template <SG_Type Type, typename T>
SG_MFScalar<Type, T>::SG_MFScalar(std::string_view name) : SG_MField(Type, name)
{}

template <SG_Type Type, typename T>
SG_MFScalar<Type, T>::SG_MFScalar(std::string_view name, std::span<const T> values) : SG_MFScalar(name)
{
    // Goes through the setter, so a list built from values is no longer marked as default.
    setValues(values);
}

template <SG_Type Type, typename T>
bool SG_MFScalar<Type, T>::insertValue(int index, T value)
{
    const auto position = insertPosition(index);
    if (!position || !mayGrow(m_values, m_values.size() + 1))
        return false;
    m_values.insert(iteratorAt(m_values, *position), value);
    // The charge follows the capacity, not the size, and is brought up to date before observers
    // run.
    m_charge.set(storageOf(m_values));
    changed();
    return true;
}

template <SG_Type Type, typename T>
bool SG_MFScalar<Type, T>::setValue(int index, T value)
{
    const auto position = setPosition(index);
    // Overwriting an existing element stays within the capacity, so the budget cannot refuse it.
    if (!position || !mayGrow(m_values, *position + 1))
        return false;
    storePadded(m_values, *position, value);
    m_charge.set(storageOf(m_values));
    changed();
    return true;
}

template <SG_Type Type, typename T>
bool SG_MFScalar<Type, T>::setValues(std::span<const T> values)
{
    replaceAll(m_values, values);
    m_charge.set(storageOf(m_values));
    changed();
    return true;
}

template <SG_Type Type, typename T>
std::unique_ptr<SG_Field> SG_MFScalar<Type, T>::getElementField(int index) const
{
    if (!contains(index))
        return nullptr;
    // Elements of time lists carry the list's name; those of the other scalar lists have none.
    const std::string_view name = Type == SG_Type::kMFTime ? getName() : std::string_view();
    return std::make_unique<ElementField>(name, m_values[static_cast<size_t>(index)]);
}

template <SG_Type Type, typename T>
bool SG_MFScalar<Type, T>::setElementFromField(int index, const SG_Field* field)
{
    // The cast gives null for a missing field or one of another type, and the list is then left
    // alone.
    const auto* element = SG_fieldCast<ElementField>(field);
    return element && setValue(index, element->getValue());
}

template <SG_Type Type, typename T>
bool SG_MFScalar<Type, T>::insertElementFromField(int index, const SG_Field* field)
{
    const auto* element = SG_fieldCast<ElementField>(field);
    return element && insertValue(index, element->getValue());
}

template <SG_Type Type, typename T>
bool SG_MFScalar<Type, T>::pack()
{
    // The values stay the same, so neither the observers nor the default mark are touched.
    packList(m_values);
    m_charge.set(storageOf(m_values));
    return true;
}

template <SG_Type Type, typename T>
std::unique_ptr<SG_Field> SG_MFScalar<Type, T>::clone() const
{
    return std::make_unique<SG_MFScalar>(*this);
}

template <SG_Type Type, typename T>
bool SG_MFScalar<Type, T>::assign(const SG_Field& other)
{
    return setValues(static_cast<const SG_MFScalar&>(other).m_values);
}

template <SG_Type Type, typename T>
void SG_MFScalar<Type, T>::erase(size_t position)
{
    // Erasing keeps the capacity, so the charge still holds.
    m_values.erase(iteratorAt(m_values, position));
    changed();
}

// `m_values` holds whole elements, a multiple of the stride. The edits below keep to that, and the
// offsets rely on it.
SG_MFFltVector::SG_MFFltVector(SG_Type type, std::string_view name, size_t stride)
    : SG_MField(type, name), m_stride(stride)
{}

std::span<const float> SG_MFFltVector::getElement(int index) const
{
    const int position = index == kLast ? getCount() - 1 : index;
    if (!contains(position))
        return {};
    // With a stride of 3, element 2 is the floats 6 to 8. The span points into the list and is
    // good until the storage changes.
    return getValues().subspan(static_cast<size_t>(position) * m_stride, m_stride);
}

std::span<const float> SG_MFFltVector::getDefaultElement() const
{
    static constexpr float kZeros[kMaxStride] = {};
    // Padding for rotations is the axis 0 0 1 with angle 0, because four zeros would name no axis.
    static constexpr float kNoRotation[kMaxStride] = {0, 0, 1, 0};
    return {getType() == SG_Type::kMFRotation ? kNoRotation : kZeros, m_stride};
}

bool SG_MFFltVector::insertElement(int index, std::span<const float> element)
{
    const auto position = insertPosition(index);
    // A tuple that is too short is refused; of one that is too long, the first `m_stride` floats
    // count.
    if (!position || element.size() < m_stride || !mayGrow(m_values, m_values.size() + m_stride))
        return false;
    // Copied first because `element` may point into this list, where the insertion moves or
    // reallocates the floats.
    const auto floats = copyElement(element.first(m_stride));
    m_values.insert(iteratorAt(m_values, *position * m_stride), floats.data(), floats.data() + m_stride);
    m_charge.set(storageOf(m_values));
    changed();
    return true;
}

bool SG_MFFltVector::setElement(int index, std::span<const float> element)
{
    const auto position = setPosition(index);
    if (!position || element.size() < m_stride || !mayGrow(m_values, (*position + 1) * m_stride))
        return false;
    const auto floats = copyElement(element.first(m_stride));
    const size_t offset = *position * m_stride;
    // Pads until the target element exists as well. With a stride of 3 and one element, setting
    // index 3 has offset 9, and the size goes 3, 6, 9, 12; the last tuple is then overwritten.
    for (const auto padding = getDefaultElement(); m_values.size() <= offset;)
        m_values.insert(m_values.end(), padding.begin(), padding.end());
    std::copy_n(floats.begin(), m_stride, iteratorAt(m_values, offset));
    m_charge.set(storageOf(m_values));
    changed();
    return true;
}

bool SG_MFFltVector::setValues(std::span<const float> floats)
{
    // Drops an incomplete last element: 8 floats with a stride of 3 keep 6.
    replaceAll(m_values, floats.first(floats.size() - floats.size() % m_stride));
    m_charge.set(storageOf(m_values));
    changed();
    return true;
}

bool SG_MFFltVector::pack()
{
    if (!m_values.empty() && m_values.capacity() > m_values.size())
        OS_LOG_TRACE("Field", "SG_MFFltVector::pack: packing %s to a size of %zu\n", getName().c_str(),
                     m_values.size());
    packList(m_values);
    m_charge.set(storageOf(m_values));
    return true;
}

bool SG_MFFltVector::assign(const SG_Field& other)
{
    return setValues(static_cast<const SG_MFFltVector&>(other).m_values);
}

void SG_MFFltVector::erase(size_t position)
{
    // With a stride of 2, position 1 removes the floats 2 and 3.
    m_values.erase(iteratorAt(m_values, position * m_stride),
                   iteratorAt(m_values, (position + 1) * m_stride));
    changed();
}

template <SG_Type Type, size_t Size>
SG_MFVector<Type, Size>::SG_MFVector(std::string_view name) : SG_MFFltVector(Type, name, Size)
{}

template <SG_Type Type, size_t Size>
SG_MFVector<Type, Size>::SG_MFVector(std::string_view name, std::span<const float> floats) : SG_MFVector(name)
{
    setValues(floats);
}

template <SG_Type Type, size_t Size>
std::unique_ptr<SG_Field> SG_MFVector<Type, Size>::getElementField(int index) const
{
    if (!contains(index))
        return nullptr;
    auto element = std::make_unique<ElementField>();
    // The element field of a float list takes a plain number, the others an array. The check above
    // ensures that there is an element to read.
    if constexpr (Size == 1)
        element->setValue(getElement(index).front());
    else
        element->setValueFromArray(getElement(index));
    return element;
}

template <SG_Type Type, size_t Size>
bool SG_MFVector<Type, Size>::setElementFromField(int index, const SG_Field* field)
{
    const auto* element = SG_fieldCast<ElementField>(field);
    return element && setElement(index, floatsOf(*element));
}

template <SG_Type Type, size_t Size>
bool SG_MFVector<Type, Size>::insertElementFromField(int index, const SG_Field* field)
{
    const auto* element = SG_fieldCast<ElementField>(field);
    return element && insertElement(index, floatsOf(*element));
}

template <SG_Type Type, size_t Size>
std::unique_ptr<SG_Field> SG_MFVector<Type, Size>::clone() const
{
    return std::make_unique<SG_MFVector>(*this);
}

// A kind that does not fold to the string list type is replaced by the plain one, so the casts by
// type stay right.
SG_MFString::SG_MFString(std::string_view name, SG_Type kind)
    : SG_MField(SG_baseType(kind) == kType ? kind : kType, name)
{}

// Null stands both for an index outside the list and for a null text; callers that need to tell
// them apart must check the count.
const std::string* SG_MFString::getString(int index) const
{
    if (!contains(index))
        return nullptr;
    const Value& value = m_values[static_cast<size_t>(index)];
    return value ? &*value : nullptr;
}

bool SG_MFString::mayAdd(size_t textBytes) const
{
    return mayGrow(m_values, m_values.size() + 1) && (textBytes == 0 || SG_NodeMemory::hasRoomFor(textBytes));
}

bool SG_MFString::insertString(int index, Text text)
{
    const auto position = insertPosition(index);
    if (!position)
        return false;
    // The list gets its own copy before anything moves, so `text` may come from this very list.
    Value value = toValue(text);
    const size_t textBytes = heapBytesOf(value);
    if (!mayAdd(textBytes))
        return false;
    m_values.insert(iteratorAt(m_values, *position), std::move(value));
    // A running total of the texts' heap bytes, which saves a walk through the list at each edit.
    m_textBytes += textBytes;
    m_firstLine = 0;
    recharge();
    changed();
    return true;
}

bool SG_MFString::setString(int index, Text text)
{
    const auto position = setPosition(index);
    if (!position)
        return false;
    Value value = toValue(text);
    const size_t textBytes = heapBytesOf(value);
    // Past the end, the list itself may grow. Otherwise only the text counts, and it is checked on
    // top of the old one, which still exists at this point.
    if (*position >= m_values.size() ? !mayAdd(textBytes) : !m_charge.mayGrowTo(m_charge.get() + textBytes))
        return false;
    // The old text's share has to come off before the text is overwritten.
    if (*position < m_values.size())
        m_textBytes -= heapBytesOf(m_values[*position]);
    storePadded(m_values, *position, std::move(value));
    m_textBytes += textBytes;
    m_firstLine = 0;
    recharge();
    changed();
    return true;
}

bool SG_MFString::setValues(std::span<const Value> texts)
{
    return store(texts, 0);
}

bool SG_MFString::store(std::span<const Value> texts, int firstLine)
{
    replaceAll(m_values, texts);
    // Every text is replaced, so the total is counted afresh instead of adjusted.
    m_textBytes = 0;
    m_firstLine = firstLine;
    for (Value& value : m_values) {
        // `npos` is the largest value, so a text without a NUL keeps its size. The cut comes
        // before the count, which then covers what is really stored.
        if (value)
            value->resize(std::min(value->size(), value->find('\0')));
        m_textBytes += heapBytesOf(value);
    }
    recharge();
    changed();
    return true;
}

// Does not call `changed`, unlike the setters, so telling observers is left to the caller.
void SG_MFString::clear()
{
    m_values.clear();
    m_textBytes = 0;
    m_firstLine = 0;
    recharge();
}

bool SG_MFString::setValues(std::span<const std::string> texts)
{
    // Each string becomes a text that is present; an empty one stays empty and does not become
    // null.
    return setValues(std::vector<Value>(texts.begin(), texts.end()));
}

std::unique_ptr<SG_Field> SG_MFString::getElementField(int index) const
{
    if (!contains(index))
        return nullptr;
    auto element = std::make_unique<SG_SFString>(std::string_view(), SG_elementType(getKind()));
    // For a null text the element is returned as it was made, without a call to its setter.
    if (const std::string* text = getString(index))
        element->setValue(*text);
    return element;
}

bool SG_MFString::setElementFromField(int index, const SG_Field* field)
{
    const auto* element = SG_fieldCast<SG_SFString>(field);
    return element && setString(index, textOf(*element));
}

bool SG_MFString::insertElementFromField(int index, const SG_Field* field)
{
    const auto* element = SG_fieldCast<SG_SFString>(field);
    return element && insertString(index, textOf(*element));
}

bool SG_MFString::pack()
{
    packList(m_values);
    recharge();
    return true;
}

std::unique_ptr<SG_Field> SG_MFString::clone() const
{
    return std::make_unique<SG_MFString>(*this);
}

bool SG_MFString::assign(const SG_Field& other)
{
    const auto& strings = static_cast<const SG_MFString&>(other);
    // Calls `store` directly to take over `m_firstLine` too, which `setValues` would set to 0.
    return store(strings.m_values, strings.m_firstLine);
}

void SG_MFString::erase(size_t position)
{
    // Must come before the erasure, after which this position names the next text or none. The
    // charge is renewed here because the text's heap bytes go, even though the capacity stays.
    m_textBytes -= heapBytesOf(m_values[position]);
    m_values.erase(iteratorAt(m_values, position));
    m_firstLine = 0;
    recharge();
    changed();
}

// The templates are defined in this source file, so a new list type needs its line here to link.
// Booleans are stored as bytes because `std::vector<bool>` packs bits and cannot be viewed as a
// span.
template class SG_MFScalar<SG_Type::kMFBool, uint8_t>;
template class SG_MFScalar<SG_Type::kMFTime, double>;
template class SG_MFScalar<SG_Type::kMFInt32, int32_t>;
template class SG_MFVector<SG_Type::kMFFloat, 1>;
template class SG_MFVector<SG_Type::kMFVec2f, 2>;
template class SG_MFVector<SG_Type::kMFVec3f, 3>;
template class SG_MFVector<SG_Type::kMFColor, 3>;
template class SG_MFVector<SG_Type::kMFRotation, 4>;
