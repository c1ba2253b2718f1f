/*
 * Turns an access unit into a list of commands, or the bytes of one descriptor into an
 * OD_ObjectDescriptor. The read functions get an OD_Element that bounds their body; readChildren
 * opens the nested elements, hands them to a callback that picks a reader by tag, and finishes
 * each one. A reader may therefore leave bits unread, and an overrun of its fixed fields is caught
 * after it returns. Errors travel up through OS_TRY and end the parse, and results are built in
 * locals that are moved out only on success.
 */
#include "player/media/od/OD_ODDecoder.h"

#include "general/os/OS_Config.h"
#include "general/os/OS_Debug.h"
#include "general/util/UT_SLConfig.h"
#include "player/media/od/OD_Element.h"

#include <optional>
#include <utility>

namespace {

using Tag = OD_DescriptorTag;

constexpr size_t kMaxEntries = 255; ///< Of one kind in one parent.
constexpr size_t kMaxRemovedODs = 1023;
constexpr uint32_t kODIDBits = 10;
constexpr uint16_t kReservedODID = 1023;
constexpr uint16_t kReservedESID = 0xFFFF;

/// The first corrigendum of ISO/IEC 14496-1 moved a stream's clock reference out of the end of its SLConfig,
/// and gave its flag a bit of the ES descriptor that had been reserved.
enum class Syntax { kCurrent, kBeforeCorrigendum };

// The names serve the trace alone. A value without one gives null and is not an error.
const char* nameOf(OD_ObjectType type)
{
    switch (type) {
    case OD_ObjectType::kSystems: return "Systems ISO/IEC 14496-1";
    case OD_ObjectType::kSystemsAmendment1: return "Systems ISO/IEC 14496-1 AMD1";
    case OD_ObjectType::kMPEG4Visual: return "Visual ISO/IEC 14496-2";
    case OD_ObjectType::kMPEG4Audio: return "Audio ISO/IEC 14496-3";
    case OD_ObjectType::kJPEG: return "Visual ISO/IEC 10918-1";
    case OD_ObjectType::kH263:
    case OD_ObjectType::kH263Alternate: return "H263 (private)";
    case OD_ObjectType::kQuickTimeVisual: return "Visual QuickTime (private)";
    case OD_ObjectType::kTextScene: return "WRL (private)";
    case OD_ObjectType::kJPEG2000: return "Visual ISO/IEC 15444-1";
    case OD_ObjectType::kJPEG2000Private: return "JPEG 2000 (private)";
    case OD_ObjectType::kUnspecified: return "no object type specified";
    default: return nullptr;
    }
}

const char* nameOf(OD_StreamType type)
{
    switch (type) {
    case OD_StreamType::kObjectDescriptor: return "ObjectDescriptorStream";
    case OD_StreamType::kClockReference: return "ClockReferenceStream";
    case OD_StreamType::kSceneDescription: return "SceneDescriptionStream";
    case OD_StreamType::kVisual: return "VisualStream";
    case OD_StreamType::kAudio: return "AudioStream";
    case OD_StreamType::kMPEG7: return "MPEG7Stream";
    case OD_StreamType::kIPMP: return "IPMPStream";
    case OD_StreamType::kObjectContentInfo: return "ObjectContentInfoStream";
    case OD_StreamType::kMPEGJ: return "MPEGJStream";
    default: return nullptr;
    }
}

// The cast comes before any check, so the result may be a value that the enum does not list, and
// callers must cope with that.
template <typename Enum>
Enum readNamed(UT_BitReader& in, const char* field, uint32_t bits)
{
    const auto value = static_cast<Enum>(in.readTraced(field, bits));
    if (const char* name = nameOf(value))
        in.setTraceValueText(name);
    return value;
}

// The string is allocated before a byte is read, so the caller has to bound `length`: readURL
// passes at most 255, readIPMPDescriptor the whole bytes left in its body.
std::string readURLString(UT_BitReader& in, uint64_t length)
{
    std::string url(length, '\0');
    for (char& c : url)
        c = in.readTracedChar("URLstring");
    return url;
}

// The length byte is not compared with the end of the body; a URL that runs past it is noticed
// when the element is finished.
std::string readURL(UT_BitReader& in)
{
    return readURLString(in, in.readTraced8("URLlength", 8));
}

// Serves ES descriptors and object descriptors alike. Once the owner has 255 pointers, a further
// one fails the parse.
OS_Status readIPMPPointer(OD_Element& body, OD_IPMPPointerList& owner)
{
    if (owner.getIPMPPointerCount() == kMaxEntries)
        return kODDecoderError;
    owner.addIPMPPointer(body.reader().readTraced8("IPMP_DescriptorID", 8));
    return kOk;
}

// The fixed part takes 8 + 6 + 1 + 1 + 24 + 32 + 32 = 104 bits, or 13 bytes, and the children fill
// the rest.
OS_Status readDecoderConfig(OD_Element& body, OD_DecoderConfigDescriptor& config)
{
    UT_BitReader& in = body.reader();
    config.objectTypeIndication = readNamed<OD_ObjectType>(in, "objectTypeIndication", 8);
    if (config.objectTypeIndication == OD_ObjectType::kForbidden)
        OS_LOG_WARNING(nullptr, "ObjectTypeIndication 0 is illegal");
    config.streamType = readNamed<OD_StreamType>(in, "streamType", 6);
    // Unlike the forbidden object type above, which only gets a warning, this value fails the
    // descriptor.
    if (config.streamType == OD_StreamType::kUnknown)
        return kODDecoderError;
    config.upStream = in.readTracedBool("upStream");
    in.readTraced("reserved", 1);
    config.bufferSizeDB = in.readTraced("bufferSizeDB", 24);
    config.maxBitrate = in.readTraced("maxBitrate", 32);
    config.avgBitrate = in.readTraced("avgBitrate", 32);

    bool hasInfo = false;
    return body.readChildren<Tag>([&](Tag tag, OD_Element& child) {
        if (tag != Tag::kDecoderSpecificInfo)
            return child.skip();
        // The exchange returns the old flag: false for the first info, which is read, and true for
        // a second, which is an error.
        if (std::exchange(hasInfo, true))
            return kODDecoderError;
        config.decoderSpecificInfo = child.readRest("decSpecificInfo");
        return kOk;
    });
}

/// `clock` takes the clock reference stream that an SLConfig written before the corrigendum names.
OS_Status readSLConfig(OD_Element& body, OD_SLConfigDescriptor& sl, std::optional<uint16_t>& clock)
{
    // The bits left are passed as the limit, and whatever fault comes back is reduced to the one
    // decoder error.
    return UT_readSLConfig(body.reader(), body.getBitsLeft(), sl, clock) == UT_SLConfigFault::kNone
               ? kOk
               : kODDecoderError;
}

// The decoder config and the SLConfig may come in either order, but each must occur exactly once.
// IPMP pointers are optional, and other tags are skipped.
OS_Status readESDChildren(OD_Element& body, OD_ESDescriptor& esd, std::optional<uint16_t>& slClock)
{
    bool hasDecoderConfig = false;
    bool hasSLConfig = false;
    OS_TRY(body.readChildren<Tag>([&](Tag tag, OD_Element& child) {
        switch (tag) {
        case Tag::kDecoderConfig:
            return std::exchange(hasDecoderConfig, true) ? kODDecoderError
                                                         : readDecoderConfig(child, esd.decoderConfig);
        case Tag::kSLConfig:
            return std::exchange(hasSLConfig, true) ? kODDecoderError
                                                    : readSLConfig(child, esd.slConfig, slClock);
        case Tag::kIPMPDescriptorPointer: return readIPMPPointer(child, esd);
        default: return child.skip();
        }
    }));
    return hasDecoderConfig && hasSLConfig ? kOk : kODDecoderError;
}

OS_Status readESDBody(OD_Element& body, Syntax syntax, OD_ESDescriptor& esd)
{
    UT_BitReader& in = body.reader();
    esd.ES_ID = in.readTraced16("ES_ID", 16);
    if (esd.ES_ID == 0 || esd.ES_ID == kReservedESID)
        OS_LOG_WARNING(nullptr, "ES_ID values 0 and 0xFFFF are reserved");

    const bool hasDependence = in.readTracedBool("StreamDependenceFlag");
    const bool hasURL = in.readTracedBool("URL_Flag");
    // In the older syntax the short circuit leaves this bit unread, and the next statement takes
    // it as reserved. Either way one bit is consumed, so the three flags and the 5-bit priority
    // fill one byte.
    const bool hasOCRStream = syntax == Syntax::kCurrent && in.readTracedBool("OCRstreamFlag");
    // The older syntax demands a 1 here, so a descriptor with a 0 can only succeed in the current
    // one.
    if (syntax == Syntax::kBeforeCorrigendum && in.readTraced("reserved", 1) != 1)
        return kODDecoderError;
    esd.streamPriority = in.readTraced8("streamPriority", 5);
    if (hasDependence)
        esd.dependsOn_ES_ID = in.readTraced16("dependsOn_ES_ID", 16);
    if (hasURL)
        esd.URL = readURL(in);
    if (hasOCRStream)
        esd.OCR_ES_Id = in.readTraced16("OCR_ES_Id", 16);

    // A clock reference found in the SLConfig counts only in the older syntax; in the current one
    // OCR_ES_Id keeps what the flag above led to.
    std::optional<uint16_t> slClock;
    OS_TRY(readESDChildren(body, esd, slClock));
    if (syntax == Syntax::kBeforeCorrigendum)
        esd.OCR_ES_Id = slClock;
    // This body comes from enclose(), not from readChildren, so nothing else finishes it. Without
    // the call an overrun would pass as success and the other syntax would not be tried.
    return body.finish();
}

/// Nothing in an ES descriptor tells the two syntaxes apart, so its bytes are tried in each.
OS_Status readESD(OD_Element& body, OD_ESDescriptor& esd)
{
    // The copy lets the same bytes be read twice from the start. It also uses up the outer body,
    // whose finish() then finds nothing left.
    const std::vector<uint8_t> bytes = body.readRest();
    const auto attempt = [&](Syntax syntax) {
        UT_BitReader nested(bytes);
        nested.continueTrace(body.reader());
        // Dereferenced below without a check, because the reader holds exactly as many bytes as
        // are asked for.
        auto copy = OD_Element::enclose(nested, bytes.size());
        // Clears what a failed first attempt left behind; its IPMP pointers would otherwise add to
        // those of the second.
        esd = {};
        return readESDBody(*copy, syntax, esd);
    };

    // The current syntax goes first and wins when the bytes fit both. When they fit neither, its
    // status is the one returned.
    const OS_Status status = attempt(Syntax::kCurrent);
    if (status == kOk || attempt(Syntax::kBeforeCorrigendum) != kOk)
        return status;
    OS_LOG_WARNING(nullptr, "ESDescriptor is using pre-COR1 syntax, we still decode it OK");
    return kOk;
}

void readReservedBits(UT_BitReader& in, uint32_t count, const char* descriptor)
{
    // All ones are expected: 4 bits give (1 << 4) - 1 = 15, and 5 bits give 31. Other values are
    // only logged.
    const uint32_t expected = (1U << count) - 1;
    if (const uint32_t bits = in.readTraced("reserved", count); bits != expected)
        OS_LOG_WARNING(nullptr, "Reserved bits in %s expected %u got %u", descriptor, expected, bits);
}

// These five bytes are present only in an initial descriptor without a URL; reading them in
// another case would eat into the children.
void readProfileLevels(UT_BitReader& in, OD_ProfileLevels& levels)
{
    levels.OD = in.readTraced8("ODProfileLevelIndication", 8);
    if (levels.OD == 0)
        OS_LOG_WARNING(nullptr, "Forbidden OD profile-level 0x00 (non-fatal)");
    levels.scene = in.readTraced8("SceneProfileLevelIndication", 8);
    levels.audio = in.readTraced8("AudioProfileLevelIndication", 8);
    levels.visual = in.readTraced8("VisualProfileLevelIndication", 8);
    levels.graphics = in.readTraced8("GraphicsProfileLevelIndication", 8);
}

OS_Status readODChild(Tag tag, OD_Element& child, OD_ObjectDescriptor& od)
{
    // With a URL every child is passed over, so readOD has to set the URL before it reads the
    // children.
    if (od.getURL() || (tag != Tag::kESDescriptor && tag != Tag::kIPMPDescriptorPointer))
        return child.skip();
    if (tag == Tag::kIPMPDescriptorPointer)
        return readIPMPPointer(child, od);

    // Checked before decoding, so a 256th stream is refused without being read.
    if (od.getESDCount() == kMaxEntries)
        return kODDecoderError;
    OD_ESDescriptor esd;
    OS_TRY(readESD(child, esd));
    od.addESD(std::move(esd));
    return kOk;
}

// Both forms start with 16 bits: 10 + 1 + 5 for a plain descriptor, and 10 + 1 + 1 + 4 for an
// initial one, whose extra flag takes the place of a reserved bit.
OS_Status readOD(Tag ownTag, OD_Element& body, OD_ObjectDescriptor& od)
{
    UT_BitReader& in = body.reader();
    od.isInitial = ownTag == Tag::kInitialObjectDescriptor;
    od.objectDescriptorID = in.readTraced16("objectDescriptorID", kODIDBits);
    if (od.objectDescriptorID == 0)
        OS_LOG_WARNING(nullptr, "ObjectDescriptorID value 0 is illegal");
    else if (od.objectDescriptorID == kReservedODID)
        OS_LOG_WARNING(nullptr, "ObjectDescriptorID value 1023 is reserved");

    const bool hasURL = in.readTracedBool("URL_Flag");
    if (od.isInitial) {
        od.includeInlineProfileLevelFlag = in.readTracedBool("includeInlineProfileLevelFlag");
        readReservedBits(in, 4, "IOD");
    } else {
        readReservedBits(in, 5, "OD");
    }
    if (hasURL)
        od.setURL(readURL(in));
    else if (od.isInitial)
        readProfileLevels(in, od.profileLevels);

    OS_TRY(body.readChildren<Tag>([&](Tag tag, OD_Element& child) { return readODChild(tag, child, od); }));
    // Without a URL at least one stream is required; IPMP pointers alone do not make a valid
    // descriptor.
    return hasURL || od.getESDCount() > 0 ? kOk : kODDecoderError;
}

OS_Status readIPMPDescriptor(OD_Element& body, OD_IPMPDescriptor& descriptor)
{
    UT_BitReader& in = body.reader();
    descriptor.IPMP_DescriptorID = in.readTraced8("IPMP_DescriptorID", 8);
    descriptor.IPMPS_Type = in.readTraced16("IPMPS_Type", 16);
    // This URL has no length byte, unlike the one in readURL, and runs to the end of the body.
    // Both branches store plain bytes in `data`; the URL is traced as characters.
    if (descriptor.isURL()) {
        const std::string url = readURLString(in, body.getBitsLeft() / 8);
        descriptor.data.assign(url.begin(), url.end());
    } else {
        descriptor.data = body.readRest("IPMP_data");
    }
    return kOk;
}

bool isOD(Tag tag)
{
    return tag == Tag::kObjectDescriptor || tag == Tag::kInitialObjectDescriptor;
}

/// A new entry at the end of a command's list; null when the list is full.
template <typename Descriptor>
Descriptor* appendEntry(std::vector<Descriptor>& list)
{
    // The pointer holds until the next append, which may move the entries, so callers fill an
    // entry before they go on to the next child. An entry whose reading fails stays in the list,
    // but its command is then dropped as a whole.
    return list.size() < kMaxEntries ? &list.emplace_back() : nullptr;
}

/// A command without entries is legal enough to keep, but worth a warning.
OS_Status warnIfEmpty(bool isEmpty, const char* entries, const char* command)
{
    if (isEmpty)
        OS_LOG_WARNING(nullptr, "Warning, found no %s in %s", entries, command);
    // The result is kOk in both cases, so that a readBody can end with this call.
    return kOk;
}

/// As many identifiers as fit in the rest of the body.
template <typename ID>
OS_Status readIDs(OD_Element& body, const char* field, uint32_t bits, size_t limit, std::vector<ID>& ids)
{
    // The division drops an incomplete identifier: 4 bytes are 32 bits, which gives three 10-bit
    // IDs and leaves 2 bits for finish() to skip. With the limit of 1023, a body of 1279 bytes
    // (10232 bits) still passes, while 1280 bytes give 1024 and fail.
    const uint64_t count = body.getBitsLeft() / bits;
    if (count > limit)
        return kODDecoderError;
    ids.resize(count);
    for (ID& id : ids)
        id = static_cast<ID>(body.reader().readTraced(field, bits));
    return kOk;
}

/// The object descriptor whose streams an ES descriptor command changes.
OS_Status readTargetID(OD_Element& body, uint16_t& id)
{
    // The 10-bit ID and 6 bits of padding make 16, so that what follows starts on a whole byte.
    if (body.getBitsLeft() < 16)
        return kODDecoderError;
    id = body.reader().readTraced16("objectDescriptorId", kODIDBits);
    body.reader().readTraced("align", 6);
    return kOk;
}

OS_Status readBody(OD_Element& body, OD_ODUpdateCommand& command)
{
    OS_TRY(body.readChildren<Tag>([&](Tag tag, OD_Element& child) {
        // Tested before an entry is appended, so a skipped child leaves no blank descriptor in the
        // command.
        if (!isOD(tag))
            return child.skip();
        OD_ObjectDescriptor* od = appendEntry(command.descriptors);
        return od ? readOD(tag, child, *od) : kODDecoderError;
    }));
    return warnIfEmpty(command.descriptors.empty(), "ODs", "ODUpdateCommand");
}

OS_Status readBody(OD_Element& body, OD_ODRemoveCommand& command)
{
    OS_TRY(readIDs(body, "objectDescriptorId", kODIDBits, kMaxRemovedODs, command.ids));
    return warnIfEmpty(command.ids.empty(), "ODIDs", "ODRemoveCommand");
}

OS_Status readBody(OD_Element& body, OD_ESDUpdateCommand& command)
{
    OS_TRY(readTargetID(body, command.objectDescriptorID));
    OS_TRY(body.readChildren<Tag>([&](Tag tag, OD_Element& child) {
        if (tag != Tag::kESDescriptor)
            return child.skip();
        OD_ESDescriptor* esd = appendEntry(command.descriptors);
        return esd ? readESD(child, *esd) : kODDecoderError;
    }));
    return warnIfEmpty(command.descriptors.empty(), "ESDs", "ESDUpdateCommand");
}

OS_Status readBody(OD_Element& body, OD_ESDRemoveCommand& command)
{
    OS_TRY(readTargetID(body, command.objectDescriptorID));
    OS_TRY(readIDs(body, "ES_ID", 16, kMaxEntries, command.ids));
    return warnIfEmpty(command.ids.empty(), "ESIDs", "ESDRemoveCommand");
}

OS_Status readBody(OD_Element& body, OD_IPMPDescrUpdateCommand& command)
{
    OS_TRY(body.readChildren<Tag>([&](Tag tag, OD_Element& child) {
        if (tag != Tag::kIPMPDescriptor)
            return child.skip();
        OD_IPMPDescriptor* descriptor = appendEntry(command.descriptors);
        return descriptor ? readIPMPDescriptor(child, *descriptor) : kODDecoderError;
    }));
    return warnIfEmpty(command.descriptors.empty(), "IPMPDescrs", "IPMPDescrUpdateCommand");
}

OS_Status readBody(OD_Element& body, OD_IPMPDescrRemoveCommand& command)
{
    OS_TRY(readIDs(body, "IPMP_ID", 8, kMaxEntries, command.ids));
    return warnIfEmpty(command.ids.empty(), "IPMPIDs", "IPMPDescrRemoveCommand");
}

// The type of Command selects the readBody overload. The command joins the list only after its
// body has been read in full.
template <typename Command>
OS_Status readCommand(OD_Element& body, OD_ODCommandList& list)
{
    auto command = std::make_unique<Command>();
    OS_TRY(readBody(body, *command));
    list.add(std::move(command));
    return kOk;
}

} // namespace

OS_Status OD_ODDecoder::parseCommands(UT_BitReader& reader, size_t length, OD_ODCommandList& commands)
{
    auto unit = OD_Element::enclose(reader, length);
    if (!unit)
        return kODDecoderError;

    // Filled apart from `commands`: if the third command is broken, the caller's list stays as it
    // was and does not receive the first two.
    OD_ODCommandList list;
    OS_TRY(unit->readChildren<OD_CommandTag>([&](OD_CommandTag tag, OD_Element& body) {
        switch (tag) {
        case OD_CommandTag::kODUpdate: return readCommand<OD_ODUpdateCommand>(body, list);
        case OD_CommandTag::kODRemove: return readCommand<OD_ODRemoveCommand>(body, list);
        case OD_CommandTag::kESDUpdate: return readCommand<OD_ESDUpdateCommand>(body, list);
        case OD_CommandTag::kESDRemove: return readCommand<OD_ESDRemoveCommand>(body, list);
        case OD_CommandTag::kIPMPDescrUpdate: return readCommand<OD_IPMPDescrUpdateCommand>(body, list);
        case OD_CommandTag::kIPMPDescrRemove: return readCommand<OD_IPMPDescrRemoveCommand>(body, list);
        }
        // Reached by tags that the switch does not list. The parse goes on with the next command.
        return body.skip();
    }));
    commands = std::move(list);
    return kOk;
}

OS_Status OD_ODDecoder::parseObjectDescriptor(std::span<const uint8_t> bytes, OD_ObjectDescriptor& od)
{
    UT_BitReader reader(bytes);
    // Opened before the first read, so that the trace covers the whole descriptor. Without the
    // setting nothing is opened.
    if (const char* output = OS_getConfig("dump.output"))
        reader.openTrace(output, "IOD", -1, -1.0);
    return readObjectDescriptor(reader, bytes.size(), od);
}

OS_Status OD_ODDecoder::readObjectDescriptor(UT_BitReader& reader, size_t length, OD_ObjectDescriptor& od)
{
    auto whole = OD_Element::enclose(reader, length);
    Tag tag{};
    auto body = whole ? whole->openChild(tag) : std::nullopt;
    // Once tag and size are read, parent and child have the same number of bits left only if the
    // child fills the parent. Of 20 bytes with 2 for tag and size, the child must claim 18; if it
    // claims 17, the trailing byte is an error.
    if (!body || !isOD(tag) || body->getBitsLeft() != whole->getBitsLeft())
        return kODDecoderError;

    OD_ObjectDescriptor decoded;
    OS_TRY(readOD(tag, *body, decoded));
    // The descriptor was opened directly and not by readChildren, so the check for an overrun has
    // to be made here, before `od` is replaced.
    OS_TRY(body->finish());
    od = std::move(decoded);
    return kOk;
}
