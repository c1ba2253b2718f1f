#pragma once

#include "general/util/UT_BitWriter.h"
#include "general/util/UT_InputStream.h"
#include "player/media/od/OD_ObjectDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <span>

/// Writes the descriptors and commands (ISO/IEC 14496-1) that local sessions make up for their streams.
///
/// Sizes take a fixed number of bytes. One that does not fit is cut, so a caller checks the length of what it
/// has written against these limits, which then bound everything inside it too.
class DL_DescriptorWriter : public UT_BitWriter {
public:
    static constexpr size_t kTwoByteLimit = 1 << 14;
    static constexpr size_t kThreeByteLimit = 1 << 21;

    /// A tag, a size of `sizeBytes` bytes, and the body.
    template <typename Tag>
    void writeElement(Tag tag, int sizeBytes, std::span<const uint8_t> body)
    {
        writeHeader(static_cast<uint8_t>(tag), sizeBytes, body.size());
        writeBytes(body);
    }

    /// Always as an ObjectDescriptor with two-byte sizes, whose streams have the SL configuration of files.
    /// kInternalError for a URL of more than 255 bytes.
    OS_Status writeObjectDescriptor(const OD_ObjectDescriptor& od);

    /// With a three-byte size.
    void writeIPMPDescriptor(const OD_IPMPDescriptor& descriptor);

    [[nodiscard]] size_t size() const { return getBytes().size(); }

private:
    void writeHeader(uint8_t tag, int sizeBytes, size_t size);
    void writeESDescriptor(const OD_ESDescriptor& esd);
    void writeDecoderConfig(const OD_DecoderConfigDescriptor& config);
    void writeIPMPPointers(const OD_IPMPPointerList& pointers);
};

/// The DecoderConfig of a stream in a file of its own.
[[nodiscard]] OD_DecoderConfigDescriptor DL_MakeDecoderConfig(const UT_StreamInfo& stream);
