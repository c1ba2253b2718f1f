#pragma once

#include "player/media/decoding/ML_MediaDecoder.h"
#include "player/media/od/OD_ODCommand.h"

struct ML_AccessUnit;

/// Decodes an object-descriptor stream. Each result is an OD_ODCommandList, which stays the decoder's and
/// lasts until the next successful decode.
class ML_ODDecoder final : public ML_MediaDecoder {
public:
    OS_Status open(const OD_ESDescriptor& esd, ML_AccessUnitSource& source,
                   const ML_DecoderContext&) override;
    void close() override { m_commands = {}; }
    OS_Status decode(double time, uint32_t flag, UT_DecodedUnit& decoded) override;
    [[nodiscard]] const char* getName() const override { return "lmsmp4od"; }

private:
    OS_Status parse(const ML_AccessUnit& unit, double time);

    uint16_t m_esId = 0;
    ML_AccessUnitSource* m_source = nullptr;
    OD_ODCommandList m_commands;
};
