#pragma once

#include "general/util/UT_Decoder.h"
#include "lumisto/picture.h"

#include <cstdint>
#include <optional>
#include <type_traits>

class SG_Scene;

/// The value of kPropertyVideoSize.
struct ML_VideoSize {
    uint32_t width = 0;
    uint32_t height = 0;
};

/// The type in which a property travels.
template <ML_Property id>
consteval auto ML_storedPropertyType()
{
    if constexpr (id == kPropertyPixelMetric || id == kPropertyHasSize || id == kPropertyHasAlpha
                  || id == kPropertyDeblocking || id == kPropertyDeringing || id == kPropertyNeedsAllChannels
                  || id == kPropertyStatisticsOverlay)
        return std::type_identity<uint16_t>{};
    else if constexpr (id == kPropertyScene)
        return std::type_identity<SG_Scene*>{};
    else if constexpr (id == kPropertyBytesReceived)
        return std::type_identity<uint64_t>{};
    else if constexpr (id == kPropertyVideoSize)
        return std::type_identity<ML_VideoSize>{};
    else if constexpr (id == kPropertyBuildText || id == kPropertyStreamURL)
        return std::type_identity<const char*>{};
    else if constexpr (id == kPropertyNestedLibraries)
        return std::type_identity<const ML_NestedLibrary*>{};
    else if constexpr (id == kPropertyPreviousPicture)
        return std::type_identity<UT_PreviousPicture>{};
    else
        return std::type_identity<uint32_t>{};
}

template <ML_Property id>
using ML_StoredProperty = typename decltype(ML_storedPropertyType<id>())::type;

/// The type in which C++ code sees a property: as it travels, except that a flag is a bool.
template <ML_Property id>
using ML_PropertyValue =
    std::conditional_t<std::is_same_v<ML_StoredProperty<id>, uint16_t>, bool, ML_StoredProperty<id>>;

/// Something with the numbered properties of lumisto/decoder.h: a decoder or a media object.
///
///     if (const std::optional<uint32_t> width = media.get<kPropertyPictureWidth>())
///         ...
///     OS_TRY(media.set<kPropertyPictureFormat>(kPictureFormatYUV420));
class ML_PropertyHolder {
public:
    /// `outSize`, which may be null, receives the value's size on success.
    virtual OS_Status getProperty(uint32_t id, void* buffer, uint32_t size, uint32_t* outSize) = 0;
    virtual OS_Status setProperty(uint32_t id, const void* buffer, uint32_t size) = 0;

    /// Leaves `value` alone on failure.
    template <ML_Property id>
    OS_Status read(ML_PropertyValue<id>& value)
    {
        ML_StoredProperty<id> stored{};
        const OS_Status status = getProperty(id, &stored, kPropertySize<ML_StoredProperty<id>>, nullptr);
        if (status == kOk)
            value = static_cast<ML_PropertyValue<id>>(stored);
        return status;
    }

    /// Nothing when the property cannot be read, for whatever reason.
    template <ML_Property id>
    [[nodiscard]] std::optional<ML_PropertyValue<id>> get()
    {
        ML_PropertyValue<id> value{};
        return read<id>(value) == kOk ? std::optional(value) : std::nullopt;
    }

    template <ML_Property id>
    OS_Status set(ML_PropertyValue<id> value)
    {
        const ML_StoredProperty<id> stored = value;
        return setProperty(id, &stored, kPropertySize<ML_StoredProperty<id>>);
    }

protected:
    ~ML_PropertyHolder() = default;
};
