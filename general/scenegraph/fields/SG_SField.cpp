/*
 * Holds the writing side of the string and image fields, and keeps each field's memory charge in
 * step with what it stores. String writes all end in store(), which copies the bytes and updates
 * the charge, and then notify through changed(). An image write checks the size and then the
 * memory limit before it alters anything, so a refused one leaves the old picture in place.
 * assign() goes through the same setters, so copying a value between fields notifies as well.
 */
#include "general/scenegraph/fields/SG_SField.h"

#include "general/os/OS_Debug.h"

// kSFURL folds to kSFString and is kept as the kind; kSFInt32 or a list kind such as kMFURL does
// not fold to it and is replaced.
SG_SFString::SG_SFString(std::string_view name, SG_Type kind)
    : SG_SField(SG_baseType(kind) == kType ? kind : kType, name)
{}

SG_SFString::SG_SFString(std::string_view name, std::string_view text) : SG_SFString(name)
{
    setValue(text);
}

SG_SFString::~SG_SFString()
{
    // Has to happen here, while the text and its charge still exist; in a base destructor they
    // would be gone.
    releaseValue();
}

void SG_SFString::setValue(const char* text)
{
    if (text)
        return setValueWithLength(text);
    store({});
    m_hasText = false;
    changed();
}

void SG_SFString::setValue(std::string_view text)
{
    // Without a NUL, find gives npos and substr keeps the whole text; the five bytes "ab", NUL,
    // "cd" are stored as "ab".
    setValueWithLength(text.substr(0, text.find('\0')));
}

void SG_SFString::setValueWithLength(std::string_view bytes)
{
    store(bytes);
    m_hasText = true;
    changed();
}

void SG_SFString::store(std::string_view bytes)
{
    m_text = bytes;
    m_charge.set(SG_heapBytes(m_text));
}

std::unique_ptr<SG_Field> SG_SFString::clone() const
{
    return std::make_unique<SG_SFString>(*this);
}

bool SG_SFString::assign(const SG_Field& other)
{
    const auto& source = static_cast<const SG_SFString&>(other);
    if (source.m_hasText)
        setValueWithLength(source.m_text);
    else
        setValue(nullptr);
    return true;
}

void SG_SFString::releaseValue()
{
    setValue(nullptr);
}

bool SG_SFImage::isValidSize(int width, int height, int components)
{
    // The product is taken in 64 bits, since 65536 x 65536 would overflow an int. 4096 x 4096 just
    // passes, and so do zeros, which give an empty picture.
    return width >= 0 && height >= 0 && int64_t{width} * height <= kMaxPixels && components >= 0
           && components <= kMaxComponents;
}

SG_SFImage::SG_SFImage(std::string_view name) : SG_SField(kType, name) {}

SG_SFImage::SG_SFImage(std::string_view name, int width, int height, int components,
                       std::span<const uint8_t> pixels)
    : SG_SFImage(name)
{
    setValue(width, height, components, pixels);
}

bool SG_SFImage::setValue(int width, int height, int components, std::span<const uint8_t> pixels)
{
    if (!isValidSize(width, height, components)) {
        OS_LOG_ERROR("Field", "invalid image size %d x %d x %d", width, height, components);
        return false;
    }
    const auto size = static_cast<size_t>(int64_t{width} * height * components);
    if (!m_charge.mayGrowTo(size))
        return false;
    // With an unchanged size the buffer is reused, and nothing is copied if the caller hands back
    // the field's own pixels.
    if (pixels.size() == size && m_value.pixels.size() == size) {
        if (pixels.data() != m_value.pixels.data())
            std::ranges::copy(pixels, m_value.pixels.begin());
    } else {
        // Filled before the old buffer goes, because `pixels` may point into it. A 2 x 2 x 3
        // picture needs 12 bytes: given 5, the other 7 stay zero; given 20, the last 8 are
        // ignored.
        std::vector<uint8_t> fresh(size);
        std::ranges::copy(pixels.first(std::min(size, pixels.size())), fresh.begin());
        m_value.pixels = std::move(fresh);
    }
    m_value.width = width;
    m_value.height = height;
    m_value.components = components;
    m_charge.set(m_value.pixels.capacity());
    changed();
    return true;
}

std::unique_ptr<SG_Field> SG_SFImage::clone() const
{
    return std::make_unique<SG_SFImage>(*this);
}

bool SG_SFImage::assign(const SG_Field& other)
{
    const Value& source = static_cast<const SG_SFImage&>(other).m_value;
    return setValue(source.width, source.height, source.components, source.pixels);
}
