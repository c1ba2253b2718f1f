/*
 * Builds an indented text form of descriptors in memory and, for the trace functions, appends it
 * to a configured file. The write functions walk from a set through its object descriptors and ES
 * descriptors to their configurations, and all of them end in writeLine, which adds one line to
 * m_text. m_level holds the nesting depth, so every begin call needs its matching end call.
 * OD_ESDGraph uses the same public begin, end and value functions to dump its trees.
 */
#include "player/media/od/OD_Dump.h"

#include "general/os/OS_Config.h"
#include "general/os/OS_File.h"
#include "general/util/UT_Text.h"
#include "player/media/od/OD_ESDGraph.h"
#include "player/media/od/OD_ODSet.h"

namespace {

constexpr size_t kIndentWidth = 4;

// Looks up the key and opens the file before any text is built, so `write` does not run when the
// key is absent or the file fails to open. The text is collected in a fresh OD_Dump, which starts
// at level 0, and goes out in one write.
template <typename Write>
void appendToDumpFile(Write write)
{
    const char* name = OS_getConfig("oddump.output");
    const OS_File file = name ? OS_fopen(name, "a") : nullptr;
    if (!file)
        return;
    OD_Dump dump;
    write(dump);
    // The text already ends in a newline, so the two added here leave two blank lines between
    // dumps.
    OS_write(file.get(), dump.text() + "\n\n");
}

} // namespace

void OD_Dump::trace(const OD_ODSet& set)
{
    appendToDumpFile([&](OD_Dump& dump) { dump.writeODSet(set); });
}

void OD_Dump::trace(const OD_ESDGraph& graph)
{
    // The graph walks its own nodes and calls back into the dump, while a set is walked by
    // writeODSet.
    appendToDumpFile([&](OD_Dump& dump) { graph.dump(dump); });
}

void OD_Dump::writeODSet(const OD_ODSet& set)
{
    beginBlock("ODNameScope");
    beginList("objectDescr");
    for (size_t i = 0; i < set.getODCount(); ++i)
        writeOD(*set.getOD(i));
    endList();
    endBlock();
}

// Writes one of two shapes. A descriptor with a URL ends after it; one without goes on to its
// streams and IPMP pointers, with the profile levels in front when it is initial.
void OD_Dump::writeOD(const OD_ObjectDescriptor& od)
{
    beginBlock(od.isInitial ? "InitialObjectDescriptor" : "ObjectDescriptor");
    writeValue("ObjectDescriptorID", od.objectDescriptorID);
    writeFlag("URL_Flag", od.getURL().has_value());
    if (od.isInitial)
        writeFlag("includeInlineProfileLevelFlag", od.includeInlineProfileLevelFlag);
    if (od.getURL()) {
        writeText("URL", *od.getURL());
        // The block must be closed on this early way out as well, or everything after it would be
        // indented one level too deep.
        return endBlock();
    }

    if (od.isInitial) {
        writeValue("ODProfileLevelIndication", od.profileLevels.OD);
        writeValue("sceneProfileLevelIndication", od.profileLevels.scene);
        writeValue("audioProfileLevelIndication", od.profileLevels.audio);
        writeValue("visualProfileLevelIndication", od.profileLevels.visual);
        writeValue("graphicsProfileLevelIndication", od.profileLevels.graphics);
    }
    // Written even when there are no streams, unlike the IPMP list, which is left out when empty.
    beginList("esDescr");
    for (const OD_ESDescriptor& esd : od.getESDs())
        writeESD(esd);
    endList();
    writeIPMPPointers(od);
    endBlock();
}

// The presence flags are not stored in the descriptor but derived from its optionals: an ES_ID to
// depend on gives streamDependenceFlag TRUE, and its value follows further down.
void OD_Dump::writeESD(const OD_ESDescriptor& esd)
{
    beginBlock("ES_Descriptor");
    writeValue("ES_ID", esd.ES_ID);
    writeFlag("streamDependenceFlag", esd.dependsOn_ES_ID.has_value());
    writeFlag("OCRstreamFlag", esd.OCR_ES_Id.has_value());
    writeValue("streamPriority", esd.streamPriority);
    if (esd.dependsOn_ES_ID)
        writeValue("dependsOn_ES_ID", *esd.dependsOn_ES_ID);
    writeFlag("URL_Flag", esd.URL.has_value());
    if (esd.URL)
        writeText("URL", *esd.URL);
    if (esd.OCR_ES_Id)
        writeValue("OCR_ES_Id", *esd.OCR_ES_Id);
    writeDecoderConfig(esd.decoderConfig);
    writeSLConfig(esd.slConfig);
    writeIPMPPointers(esd);
    endBlock();
}

void OD_Dump::writeDecoderConfig(const OD_DecoderConfigDescriptor& config)
{
    beginBlock("DecoderConfigDescriptor", "decConfigDescr");
    writeValue("objectTypeIndication", static_cast<uint32_t>(config.objectTypeIndication));
    writeValue("streamType", static_cast<uint32_t>(config.streamType));
    writeFlag("upStream", config.upStream);
    writeValue("bufferSizeDB", config.bufferSizeDB);
    writeValue("maxBitrate", config.maxBitrate);
    writeValue("avgBitrate", config.avgBitrate);
    // A stream without specific info still gets the line, with the value "[ ]".
    writeBytes("decSpecificInfo", config.decoderSpecificInfo);
    endBlock();
}

// Leaves out whatever the other fields make meaningless, under the same three conditions by which
// equalsSL decides what to compare.
void OD_Dump::writeSLConfig(const OD_SLConfigDescriptor& config)
{
    beginBlock("SLConfigDescriptor", "slConfigDescr");
    writeValue("predefined", config.predefined);
    // With a nonzero predefined value the number stands for the whole layout, so the single fields
    // are not listed.
    if (config.predefined == 0) {
        writeFlag("useAccessUnitStartFlag", config.useAccessUnitStartFlag);
        writeFlag("useAccessUnitEndFlag", config.useAccessUnitEndFlag);
        writeFlag("useRandomAccessPointFlag", config.useRandomAccessPointFlag);
        writeFlag("hasRandomAccessUnitsOnlyFlag", config.hasRandomAccessUnitsOnlyFlag);
        writeFlag("usePaddingFlag", config.usePaddingFlag);
        writeFlag("useTimeStampsFlag", config.useTimeStampsFlag);
        writeFlag("useIdleFlag", config.useIdleFlag);
        writeFlag("durationFlag", config.durationFlag);
        writeValue("timeStampResolution", config.timeStampResolution);
        writeValue("OCRResolution", config.OCRResolution);
        writeValue("timeStampLength", config.timeStampLength);
        writeValue("OCRLength", config.OCRLength);
        writeValue("AU_Length", config.AU_Length);
        writeValue("instantBitrateLength", config.instantBitrateLength);
        writeValue("degradationPriorityLength", config.degradationPriorityLength);
        writeValue("AU_seqNumLength", config.AU_seqNumLength);
        writeValue("packetSeqNumLength", config.packetSeqNumLength);
    }
    // Tested apart from predefined, so a predefined layout with this flag set shows its durations
    // too.
    if (config.durationFlag) {
        writeValue("TimeScale", config.timeScale);
        writeValue("AccessUnitDuration", config.accessUnitDuration);
        writeValue("CompositionUnitDuration", config.compositionUnitDuration);
    }
    // The start times are listed just for streams whose packets carry no time stamps.
    if (!config.useTimeStampsFlag) {
        writeValue("StartDecodingTimeStamp", static_cast<uint32_t>(config.startDecodingTimeStamp));
        writeValue("StartCompositionTimeStamp", static_cast<uint32_t>(config.startCompositionTimeStamp));
    }
    endBlock();
}

void OD_Dump::writeIPMPPointers(const OD_IPMPPointerList& pointers)
{
    if (pointers.getIPMPPointerCount() == 0)
        return;
    beginList("ipmpDescrPtr");
    for (const uint8_t id : pointers.getIPMPPointers())
        writeValue("IPMPDescrPtr", id);
    endList();
}

// Without a field the line reads "ES_Descriptor {"; with one, the field leads, as in
// "decConfigDescr DecoderConfigDescriptor {". The level rises after the line, so the contents sit
// one step deeper than the opening.
void OD_Dump::beginBlock(std::string_view type, std::string_view field)
{
    if (field.empty())
        writeLine(type, "{");
    else
        writeLine(field, std::string(type) + " {");
    ++m_level;
}

void OD_Dump::endBlock()
{
    // Lowered before the line is written, so the brace lines up with its opening line. The level
    // is unsigned and would wrap if there were no open block or list.
    --m_level;
    writeLine("}");
}

void OD_Dump::beginList(std::string_view name)
{
    writeLine(name, "[");
    ++m_level;
}

void OD_Dump::endList()
{
    --m_level;
    writeLine("]");
}

void OD_Dump::writeValue(std::string_view name, uint32_t value)
{
    writeLine(name, std::to_string(value));
}

void OD_Dump::writeFlag(std::string_view name, bool value)
{
    writeLine(name, value ? "TRUE" : "FALSE");
}

void OD_Dump::writeText(std::string_view name, const std::string& text)
{
    writeLine(name, '"' + text + '"');
}

// Lists the bytes as two-digit hex in brackets: the bytes 18 and 10 become "[ 0x12 0x0A ]".
void OD_Dump::writeBytes(std::string_view name, std::span<const uint8_t> bytes)
{
    std::string list = "[";
    for (const uint8_t byte : bytes)
        list += UT_format(" 0x%02X", byte);
    writeLine(name, list + " ]");
}

// Indents by four spaces a level, so "ES_ID" with value "3" at level 2 comes out as eight spaces
// and "ES_ID 3". An empty value leaves just the name, with no trailing space, which is how closing
// brackets are written.
void OD_Dump::writeLine(std::string_view name, std::string_view value)
{
    m_text.append(m_level * kIndentWidth, ' ').append(name);
    if (!value.empty())
        m_text.append(" ").append(value);
    m_text += '\n';
}
