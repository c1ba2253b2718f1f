#pragma once

#include "general/mp4/src/descriptors/MP4DescriptorRecord.h"

/// The layout of a stream's SL packet headers.
class MP4SLConfigDescriptor final : public MP4DescriptorRecord {
public:
    static constexpr uint32_t kPredefinedForFiles = MP4SLConfigSettings::kPredefinedForFiles;

    explicit MP4SLConfigDescriptor(const MP4SLConfigSettings& initial = {})
        : MP4DescriptorRecord(kSLConfigDescrTag, "MP4SLConfigDescriptor"), settings(initial)
    {}

    /// Sets the layout that a `predefined` other than 0 stands for; kInvalidMedia for an unknown one.
    MP4Status applyPredefined();

    MP4SLConfigSettings settings;

    /// Before the first corrigendum the clock reference stream was named here. It is never written.
    uint32_t OCRESID_forPreCOR1Compatibility = 0;

private:
    void readBody(MP4BodyReader& in) override;
    void writeBody(MP4OutputStream& out) override;
    [[nodiscard]] uint32_t startTimeStampBytes() const { return (2 * settings.timeStampLength + 7) / 8; }
};
