#pragma once

#include "lumisto/status.h"
#include "player/media/od/OD_ODCommand.h"
#include "player/media/od/OD_ObjectDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <span>

class UT_BitReader;

/// Reads the object-descriptor syntax of ISO/IEC 14496-1.
///
/// Every field is read by name, so a reader with a trace shows the whole parse. Broken structure gives
/// kODDecoderError and leaves the result untouched; unknown tags, reserved values and
/// left-over bits are only logged.
class OD_ODDecoder {
public:
    /// Reads the commands in the next `length` bytes: one access unit of an object-descriptor stream.
    static OS_Status parseCommands(UT_BitReader& reader, size_t length, OD_ODCommandList& commands);

    /// Decodes bytes that hold exactly one (initial) object descriptor, tracing them to "dump.output".
    static OS_Status parseObjectDescriptor(std::span<const uint8_t> bytes, OD_ObjectDescriptor& od);

    /// Reads an (initial) object descriptor that takes exactly the next `length` bytes.
    static OS_Status readObjectDescriptor(UT_BitReader& reader, size_t length, OD_ObjectDescriptor& od);
};
