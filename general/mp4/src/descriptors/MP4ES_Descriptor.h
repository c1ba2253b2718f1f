#pragma once

#include "general/mp4/src/descriptors/MP4DecoderConfigDescriptor.h"
#include "general/mp4/src/descriptors/MP4SLConfigDescriptor.h"

#include <memory>
#include <optional>

/// The descriptors inside an ES descriptor, apart from its SL configuration.
struct MP4ES_SubDescriptors {
    std::unique_ptr<MP4DecoderConfigDescriptor> decoderConfig;
    MP4DescriptorPtr ipiDescriptorPointer;
    MP4DescriptorPtr qosDescriptor;
    MP4DescriptorList ipIdentificationDescriptors;
    MP4DescriptorList languageDescriptors;
    MP4DescriptorList ipmpDescriptorPointers;
    MP4DescriptorList otherDescriptors;
};

/// The content of an ES descriptor. A copy has its own URL and SL configuration and shares the rest.
struct MP4ES_DescriptorFields {
    uint32_t ESID = 0;
    uint32_t dependsOnES = 0; ///< 0: none.
    uint32_t streamPriority = 0;
    uint32_t OCRESID = 0; ///< 0: none.
    MP4Handle URLString;
    std::optional<MP4SLConfigDescriptor> slConfig;
    std::shared_ptr<MP4ES_SubDescriptors> subDescriptors = std::make_shared<MP4ES_SubDescriptors>();
};

/// Describes one elementary stream. Reading accepts the current syntax and the one before the first
/// corrigendum, in which the OCR stream flag was a reserved bit; writing always gives the current one.
class MP4ES_Descriptor final : public MP4DescriptorRecord, public MP4ES_DescriptorFields {
public:
    MP4ES_Descriptor() : MP4DescriptorRecord(kES_DescrTag, "MP4ES_Descriptor") {}

    /// Null only in a descriptor that is being built: one that was read has it, and an SL configuration.
    [[nodiscard]] MP4DecoderConfigDescriptor* decoderConfig() const
    {
        return subDescriptors->decoderConfig.get();
    }

    /// Appends to one of the lists; the single places are never filled this way.
    void addDescriptor(MP4DescriptorPtr descriptor);

private:
    void readBody(MP4BodyReader& in) override;
    void writeBody(MP4OutputStream& out) override;
};

/// Refers from an ES descriptor to an IPMP descriptor. One that is read from a file stays a raw descriptor.
class MP4IPMP_DescriptorPointer final : public MP4DescriptorRecord {
public:
    explicit MP4IPMP_DescriptorPointer(uint32_t id)
        : MP4DescriptorRecord(kIPMP_DescrPointerTag, "MP4IPMP_DescriptorPointer"), IPMPDescriptorID(id)
    {}

    uint32_t IPMPDescriptorID;

private:
    void codeFields(MP4FieldCoder& io) override { io.field8(IPMPDescriptorID, "IPMPDescriptorID"); }
};
