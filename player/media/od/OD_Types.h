#pragma once

#include <cstdint>

/// The streamType values of ISO/IEC 14496-1. A stream may carry any other value too.
enum class OD_StreamType : uint32_t {
    kUnknown = 0,
    kObjectDescriptor = 1,
    kClockReference = 2,
    kSceneDescription = 3,
    kVisual = 4,
    kAudio = 5,
    kMPEG7 = 6,
    kIPMP = 7,
    kObjectContentInfo = 8,
    kMPEGJ = 9,
};

/// The objectTypeIndication values that the player knows; those from 0xC0 to 0xFE are private.
enum class OD_ObjectType : uint8_t {
    kForbidden = 0x00,
    kSystems = 0x01,
    kSystemsAmendment1 = 0x02,
    kMPEG4Visual = 0x20,
    kMPEG4Audio = 0x40,
    kJPEG = 0x6C,
    kJPEG2000 = 0x6E,
    kH263 = 0xC0,
    kH263Alternate = 0xC2,
    kQuickTimeVisual = 0xC3,
    kTextScene = 0xC4,
    kJPEG2000Private = 0xC5, ///< from before JPEG 2000 had a value of its own
    kUnspecified = 0xFF,
};

/// Class tags of the descriptors.
enum class OD_DescriptorTag : uint8_t {
    kObjectDescriptor = 1,
    kInitialObjectDescriptor = 2,
    kESDescriptor = 3,
    kDecoderConfig = 4,
    kDecoderSpecificInfo = 5,
    kSLConfig = 6,
    kIPMPDescriptorPointer = 10,
    kIPMPDescriptor = 11,
};

/// Class tags of the commands of an object-descriptor stream.
enum class OD_CommandTag : uint8_t {
    kODUpdate = 1,
    kODRemove = 2,
    kESDUpdate = 3,
    kESDRemove = 4,
    kIPMPDescrUpdate = 5,
    kIPMPDescrRemove = 6,
};
