#pragma once

#include "general/mp4/src/descriptors/MP4DescriptorRecord.h"

/// The two commands of an object descriptor stream that can refer to tracks. Others are kept as bytes.
enum MP4CommandTag : uint32_t {
    kObjectDescrUpdateTag = 0x01,
    kES_DescrUpdateTag = 0x03,
};

class MP4ObjectDescriptorUpdate final : public MP4DescriptorRecord {
public:
    MP4ObjectDescriptorUpdate() : MP4DescriptorRecord(kObjectDescrUpdateTag, "MP4ObjectDescriptorUpdate") {}

    void addDescriptor(MP4DescriptorPtr descriptor);

    /// Reading gives these the tags of a transmitted stream, 1 and 2.
    MP4DescriptorList objectDescriptors;
    MP4DescriptorList otherDescriptors;

private:
    void readBody(MP4BodyReader& in) override;
    void writeBody(MP4OutputStream& out) override;
};

class MP4ESDescriptorUpdate final : public MP4DescriptorRecord {
public:
    MP4ESDescriptorUpdate() : MP4DescriptorRecord(kES_DescrUpdateTag, "MP4ESDescriptorUpdate") {}

    void addDescriptor(MP4DescriptorPtr descriptor);

    uint32_t objectDescriptorID = 0;
    MP4DescriptorList esDescriptors;
    MP4DescriptorList otherDescriptors;

private:
    void readBody(MP4BodyReader& in) override;
    void writeBody(MP4OutputStream& out) override;
};

using MP4DefaultCommand = MP4DefaultDescriptor;

MP4Status MP4Commands_parseCommand(MP4InputStream& stream, MP4DescriptorPtr& command);
