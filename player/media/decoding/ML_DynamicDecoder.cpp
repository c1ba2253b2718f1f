/*
 * Loads a decoder plug-in from a library and passes the stream's calls on to it through a table of
 * functions. Opening fills in the host's half of the table, lets the plug-in's entry point
 * complete it, checks the libraries that the plug-in names and then opens the decoder. Units flow
 * the other way: the plug-in calls back for them, and the static host functions find this object
 * through the table's context and ask its source. Two flags, for opened and for playing, check the
 * order of the calls.
 */
#include "player/media/decoding/ML_DynamicDecoder.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_Interrupt.h"
#include "general/util/UT_Text.h"
#include "player/media/decoding/ML_AccessUnitSource.h"
#include "player/media/od/OD_ESDescriptor.h"

#include <cstring>
#include <tuple>

namespace {

// The library's name and the plug-in's build text together; the statistics overlay has to fit them in.
constexpr size_t kLongestName = 95;

/// Plug-ins are promised a pointer even when there are no bytes.
const uint8_t* neverNull(std::span<const uint8_t> bytes)
{
    // Static, so that its address stays valid after the return.
    static constexpr uint8_t kNothing = 0;
    return bytes.empty() ? &kNothing : bytes.data();
}

/// A plug-in carries its own copy of the library's code, so it learns of a signal only through this.
int isInterruptRequested()
{
    return OS_isInterruptRequested() ? 1 : 0;
}

// The result points into the descriptor's own bytes instead of copying them, so it must not
// outlive the descriptor, which is lent only for the call to open.
ML_DecoderOpenParams makeOpenParams(const OD_ESDescriptor& esd, const ML_AccessUnitSource& source,
                                    const ML_DecoderContext& context)
{
    const OD_DecoderConfigDescriptor& config = esd.decoderConfig;
    return {
        .ES_ID = esd.ES_ID,
        .timeScale = source.getTimeScale(),
        .streamType = static_cast<uint32_t>(config.streamType),
        .objectTypeIndication = static_cast<uint32_t>(config.objectTypeIndication),
        .decoderSpecificInfo = neverNull(config.decoderSpecificInfo),
        .decoderSpecificInfoLength = static_cast<uint32_t>(config.decoderSpecificInfo.size()),
        .versionId = source.getVersionId(),
        .scene = context.scene,
        .objectDescriptors = context.objectDescriptors,
    };
}

} // namespace

ML_DynamicDecoder::~ML_DynamicDecoder()
{
    OS_ASSERT(!m_playing);
    // OS_ASSERT hands its condition back, so a decoder that is destroyed while still open is
    // closed here.
    if (!OS_ASSERT(!m_initialized))
        close();
}

OS_Status ML_DynamicDecoder::open(const OD_ESDescriptor& esd, ML_AccessUnitSource& source,
                                  const ML_DecoderContext& context)
{
    OS_ASSERT(!m_playing);
    if (!OS_ASSERT(!m_initialized))
        return kInternalError;
    // Set before any code of the plug-in runs, because the host functions reach the source through
    // this member.
    m_source = &source;

    OS_Library library;
    OS_TRY(OS_loadLibrary(m_libraryName, library));
    OS_TRY(setUpTable(library));
    OS_TRY(loadNestedLibs());
    const ML_DecoderOpenParams params = makeOpenParams(esd, source, context);
    // The last step that can fail the call. Until it succeeds m_initialized stays false, so a
    // failed open must not be followed by close.
    OS_TRY(m_table.open(&m_table, &params));
    if (!context.url.empty()) {
        // Only for the decoder's messages: one that has no use for it says so, and that is fine.
        const char* url = context.url.c_str();
        // The value of the property is the pointer, so the size given is that of a pointer and not
        // the length of the text.
        std::ignore = m_table.setProperty(&m_table, kPropertyStreamURL, &url, sizeof url);
    }

    m_library = std::move(library);
    // Set before prepareName, because getProperty answers kInternalError until then.
    m_initialized = true;
    const ML_InterruptCheck check = isInterruptRequested;
    std::ignore = m_table.setProperty(&m_table, kPropertyInterruptCheck, &check, sizeof check); // Optional.
    prepareName();
    return kOk;
}

OS_Status ML_DynamicDecoder::setUpTable(const OS_Library& library)
{
    // Assigning a whole new table clears what an earlier open left in it. The host's part has to
    // be in place before the entry point sees the table.
    m_table = {
        .version = kDecoderInterfaceVersion,
        .hostContext = this,
        .getAccessUnit = hostGetAccessUnit,
        .releaseAccessUnit = hostReleaseAccessUnit,
    };
    ML_DecoderSetupFunction setUp = nullptr;
    OS_TRY(OS_getSymbol(library, m_entryPoint, setUp));
    return setUp(&m_table);
}

/// Only proves that the libraries are there; the plug-in loads them itself.
OS_Status ML_DynamicDecoder::loadNestedLibs()
{
    const ML_NestedLibrary* nested = nullptr;
    uint32_t size = kPropertySize<const ML_NestedLibrary*>;
    // Asks the table directly, since the member getProperty still refuses at this stage of open. A
    // plug-in that does not know the property simply has nothing to check.
    if (m_table.getProperty(&m_table, kPropertyNestedLibraries, &nested, size, &size) != kOk)
        return kOk;

    // An entry without a library ends the list, and a null list counts as empty. The first library
    // or entry point that cannot be found fails the whole open.
    for (; nested && nested->library; ++nested) {
        if (!OS_ASSERT_TEXT(nested->entryPoint, "nestedLibs[i + 1]"))
            return kLibraryError;
        OS_Library library;
        OS_Function entryPoint = nullptr;
        OS_TRY(OS_loadLibrary(nested->library, library));
        OS_TRY(OS_getSymbol(library, nested->entryPoint, entryPoint));
    }
    return kOk;
}

void ML_DynamicDecoder::prepareName()
{
    const char* text = get<kPropertyBuildText>().value_or(nullptr);
    const auto number = static_cast<int32_t>(get<kPropertyBuildNumber>().value_or(0));
    // The slashes and the number are not counted. With a library name of 11 characters a build
    // text of 84 still fits; one of 85 leaves m_name empty, and getName falls back to the library
    // name.
    const bool fits = text && std::strlen(m_libraryName) + std::strlen(text) <= kLongestName;
    m_name = fits ? UT_format("%s/%s/%d", m_libraryName, text, number) : std::string();
}

void ML_DynamicDecoder::close()
{
    OS_ASSERT(!m_playing);
    if (!OS_ASSERT(m_initialized))
        return;
    std::ignore = m_table.close(&m_table); // The plug-in is gone whatever it answers.
    // Only after the plug-in's own close, whose code lies in this library.
    OS_freeLibrary(m_library);
    m_initialized = false;
}

OS_Status ML_DynamicDecoder::start()
{
    OS_ASSERT(!m_playing);
    if (!OS_ASSERT(m_initialized))
        return kInternalError;
    // Set whatever the plug-in answers, so a start that failed still needs its stop before close.
    m_playing = true;
    return m_table.start(&m_table);
}

OS_Status ML_DynamicDecoder::stop()
{
    OS_ASSERT(m_playing);
    if (!OS_ASSERT(m_initialized))
        return kInternalError;
    m_playing = false;
    return m_table.stop(&m_table);
}

OS_Status ML_DynamicDecoder::decode(double time, uint32_t flag, UT_DecodedUnit& decoded)
{
    if (!OS_ASSERT(m_initialized))
        return kInternalError;
    // Filled locally, so that the caller's unit stays untouched when the plug-in fails halfway.
    UT_DecodedUnit unit;
    OS_TRY(m_table.decode(&m_table, time, &unit.time, &unit.data, &unit.size, &unit.extra, flag));
    decoded = unit;
    return kOk;
}

OS_Status ML_DynamicDecoder::decodeBuffer(double decodingTime, double time, std::span<const uint8_t> data,
                                          UT_DecodedUnit& decoded)
{
    if (!OS_ASSERT(m_initialized))
        return kInternalError;
    if (!m_table.decodeBuffer)
        return kNotImplemented;
    // The plug-in reports no time for a buffer, so the unit keeps the one that was passed in.
    UT_DecodedUnit unit{time};
    OS_TRY(m_table.decodeBuffer(&m_table, decodingTime, time, neverNull(data),
                                static_cast<uint32_t>(data.size()), &unit.data, &unit.size, &unit.extra));
    decoded = unit;
    return kOk;
}

OS_Status ML_DynamicDecoder::getProperty(uint32_t id, void* buffer, uint32_t size, uint32_t* outSize)
{
    if (!OS_ASSERT(m_initialized))
        return kInternalError;
    // Lets callers pass a null outSize while the plug-in still gets a place to write to.
    uint32_t written = 0;
    OS_TRY(m_table.getProperty(&m_table, id, buffer, size, &written));
    if (outSize)
        *outSize = written;
    return kOk;
}

OS_Status ML_DynamicDecoder::setProperty(uint32_t id, const void* buffer, uint32_t size)
{
    return OS_ASSERT(m_initialized) ? m_table.setProperty(&m_table, id, buffer, size) : kInternalError;
}

OS_Status ML_DynamicDecoder::hostGetAccessUnit(ML_DecoderSetupTable* table, double time,
                                               uint32_t* outRandomAccessPoint, int64_t* outDTS,
                                               int64_t* outCTS, void** outHandle, const uint8_t** outData,
                                               uint32_t* outLength, uint32_t flag)
{
    ML_AccessUnitSource& source = *static_cast<ML_DynamicDecoder*>(table->hostContext)->m_source;
    ML_AccessUnit unit;
    // A failure, kNoData included, goes back to the plug-in before any of its outputs is written.
    OS_TRY(OS_guarded([&] { return source.fetchAccessUnit(time, flag, unit); }));
    *outRandomAccessPoint = unit.isRandomAccessPoint;
    *outDTS = unit.dts;
    *outCTS = unit.cts;
    *outHandle = unit.handle;
    *outData = neverNull(unit.data);
    *outLength = static_cast<uint32_t>(unit.data.size());
    return kOk;
}

OS_Status ML_DynamicDecoder::hostReleaseAccessUnit(ML_DecoderSetupTable* table, void* handle)
{
    // The handle is the packet that hostGetAccessUnit gave out, which travels through the plug-in
    // as an untyped pointer.
    static_cast<ML_DynamicDecoder*>(table->hostContext)
        ->m_source->releaseAccessUnit(static_cast<DL_Packet*>(handle));
    return kOk;
}
