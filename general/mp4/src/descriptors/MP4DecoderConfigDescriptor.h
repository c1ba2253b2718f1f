#pragma once

#include "general/mp4/src/descriptors/MP4DescriptorRecord.h"

/// Which decoder a stream needs and what it demands of it.
class MP4DecoderConfigDescriptor final : public MP4DescriptorRecord {
public:
    MP4DecoderConfigDescriptor() : MP4DescriptorRecord(kDecoderConfigDescrTag, "MP4DecoderConfigDescriptor")
    {}

    /// The body of the decoder specific info, which must be there.
    MP4Status getDecoderSpecificPayload(MP4Handle& payload) const;

    MP4DecoderInformation information;
    MP4DescriptorPtr decoderSpecificInfo;

private:
    void readBody(MP4BodyReader& in) override;
    void writeBody(MP4OutputStream& out) override;
};
