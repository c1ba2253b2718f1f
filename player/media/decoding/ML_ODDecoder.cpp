/*
 * Turns one access unit per decode into a list of object-descriptor commands. decode fetches the
 * unit, has parse fill m_commands from it, releases it, and hands out a pointer to m_commands with
 * the composition time.
 */
#include "player/media/decoding/ML_ODDecoder.h"

#include "general/os/OS_Config.h"
#include "general/util/UT_BitReader.h"
#include "player/media/decoding/ML_AccessUnitSource.h"
#include "player/media/od/OD_ODDecoder.h"

#include <algorithm>

OS_Status ML_ODDecoder::open(const OD_ESDescriptor& esd, ML_AccessUnitSource& source,
                             const ML_DecoderContext&)
{
    m_esId = esd.ES_ID;
    m_source = &source;
    return kOk;
}

OS_Status ML_ODDecoder::decode(double time, uint32_t flag, UT_DecodedUnit& decoded)
{
    ML_AccessUnit unit;
    OS_TRY(m_source->fetchAccessUnit(time, flag, unit));
    // Ticks over ticks per second: a cts of 45000 at a scale of 90000 gives 0.5. The floor of 1
    // avoids a division by zero.
    const double compositionTime = static_cast<double>(unit.cts) / std::max(m_source->getTimeScale(), 1u);
    const OS_Status status = OS_guarded([&] { return parse(unit, compositionTime); });
    // Runs before the status is looked at, so a failed parse gives the unit back too.
    m_source->releaseAccessUnit(unit.handle);
    if (status != kOk)
        return status == kIoError ? kBadODBitstream : status;
    decoded = {compositionTime, &m_commands};
    return kOk;
}

OS_Status ML_ODDecoder::parse(const ML_AccessUnit& unit, double time)
{
    UT_BitReader reader(unit.data);
    if (const char* output = OS_getConfig("dump.output"))
        reader.openTrace(output, "OD", m_esId, time);

    // Parsed into a local first, so that a failure leaves the list of the previous result intact.
    OD_ODCommandList commands;
    OS_TRY(OD_ODDecoder::parseCommands(reader, unit.data.size(), commands));
    m_commands = std::move(commands);
    return kOk;
}
