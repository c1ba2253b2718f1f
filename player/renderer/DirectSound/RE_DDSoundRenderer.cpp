/*
 * Opens the DirectSound device and owns the channels that play through it. init() goes from the
 * device to a window, the primary buffer and its format, and each step needs those before it.
 * Channels reach back for the device and the primary format when they open their own buffers.
 * Device errors are logged by name and handed on as status codes.
 */
#include "player/renderer/DirectSound/RE_DDSoundRenderer.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_Paths.h"
#include "general/os/OS_Status.h"
#include "general/util/UT_Numbers.h"
#include "platform/sound/PL_WindowClass.h"
#include "player/renderer/DirectSound/RE_DDBufferedSoundChannel.h"
#include "player/renderer/DirectSound/RE_DDStreamingSoundChannel.h"

#include <tuple>

namespace {

constexpr char kCategory[] = "DirectSound";
constexpr char kWindowClass[] = "fake_wnd_class";
// Rate, channels and bits per sample. Channels replace it when a stream asks for more.
constexpr PL_SoundFormat kInitialFormat{44100, 2, 16};

} // namespace

PL_DSResult RE_logDSFailure(PL_DSResult result, const char* category, const char* text)
{
    if (result != PL_DSResult::kOk)
        OS_LOG_ERROR(category, "%s: %s", text, RE_DDSoundRenderer::errorName(result));
    return result;
}

RE_DDSoundRenderer::RE_DDSoundRenderer(void* window) : m_window(window) {}

RE_DDSoundRenderer::~RE_DDSoundRenderer()
{
    // Done here because member destructors run only after this body: the channels stop their own
    // buffers before the primary one is stopped.
    m_channels.clear();
    m_endings.clear();
    if (!m_primary)
        return;
    if (const PL_DSResult result = m_primary->stop(); result != PL_DSResult::kOk)
        OS_LOG_WARNING(kCategory, "ERROR while stopping primary buffer: %s", errorName(result));
}

OS_Status RE_DDSoundRenderer::init()
{
    if (const PL_DSResult result = PL_DirectSound::create(m_directSound); result != PL_DSResult::kOk) {
        if (result == PL_DSResult::kAllocated)
            OS_LOG_ERROR(kCategory, "DirectSound Interface already used");
        OS_LOG_ERROR(kCategory, "Cannot create DirectSound object");
        return RE_toStatus(result);
    }
    if (!m_window)
        OS_TRY(makeHiddenWindow());
    if (const PL_DSResult result = makePrimaryBuffer(); result != PL_DSResult::kOk) {
        // Makes getDirectSound() null, so that channels opened later get no buffer and stay silent
        // without an error.
        m_directSound.reset();
        return RE_toStatus(result);
    }
    return setPrimaryFormat(kInitialFormat) == PL_DSResult::kOk ? kOk : kInternalError;
}

// DirectSound wants a window for its cooperative level, even from a program that shows none.
OS_Status RE_DDSoundRenderer::makeHiddenWindow()
{
    OS_LOG_WARNING(kCategory, "entering fake window mode");
    if (!OS_getModuleHandle()) {
        OS_LOG_ERROR(kCategory, "cannot get the hinstance");
        return kInternalError;
    }

    // Registration also fails when an earlier renderer has left the class behind.
    uint32_t error = PL_registerWindowClass(kWindowClass);
    if (error != 0)
        error = PL_registerWindowClass(kWindowClass);
    // Only a warning, since the creation of the window below decides whether init() can go on.
    if (error != 0 && !PL_hasWindowClass(kWindowClass))
        OS_LOG_WARNING(nullptr, "Window class doesn't exist: err=%d", static_cast<int>(error));
    OS_LOG_WARNING(kCategory, "register class done");

    m_hiddenWindow = PL_createHiddenWindow(kWindowClass, "fake_wnd");
    // m_hiddenWindow keeps ownership; m_window only borrows, as it does with a window given to the
    // constructor.
    m_window = m_hiddenWindow.get();
    OS_LOG_WARNING(kCategory, "hwnd = %p", m_window);
    return m_window ? kOk : kInternalError;
}

PL_DSResult RE_DDSoundRenderer::makePrimaryBuffer()
{
    using Description = PL_DSBufferDescription;
    // Has to come before the format is set: DirectSound lets only a caller with priority level
    // change the format of the primary buffer.
    OS_TRY(RE_logDSFailure(m_directSound->setCooperativeLevel(m_window, PL_DirectSound::Level::kPriority),
                           kCategory, "SetCooperativeLevel"));
    // Names neither size nor format, since DirectSound accepts neither for a primary buffer;
    // setPrimaryFormat() supplies the format afterwards.
    const Description primary{Description::kPrimary | Description::kPanControl | Description::kVolumeControl};
    return RE_logDSFailure(m_directSound->createSoundBuffer(primary, m_primary), kCategory,
                           "CreateMainSoundBuffer");
}

PL_DSResult RE_DDSoundRenderer::setPrimaryFormat(const PL_SoundFormat& format)
{
    // Kept whatever the device answers, so that the next stream of the same format does not ask
    // for it again.
    m_primaryFormat = format;
    return m_primary ? RE_logDSFailure(m_primary->setFormat(format), kCategory, "SetFormat")
                     : PL_DSResult::kOk;
}

OS_Status RE_DDSoundRenderer::close()
{
    m_endings.playOut();
    return kOk;
}

RE_SoundChannel* RE_DDSoundRenderer::createChannel(bool buffered)
{
    m_endings.dropPlayedOut();
    // The pointer handed out stays valid when the vector grows, since only the owning pointers
    // move, not the channels.
    if (buffered)
        return m_channels.emplace_back(std::make_unique<RE_DDBufferedSoundChannel>(*this)).get();
    return m_channels.emplace_back(std::make_unique<RE_DDStreamingSoundChannel>(*this)).get();
}

void RE_DDSoundRenderer::deleteChannel(RE_SoundChannel* channel)
{
    m_endings.remove(m_channels, channel);
}

void RE_DDSoundRenderer::setVolume(float volume)
{
    // Volume 1 gives 0, 0.5 gives -5000, or -50 dB, and 0 gives -10000. A channel turns the same
    // 0.5 into about -6 dB.
    const auto level = UT_saturate<int32_t>((volume - 1) * PL_DSBuffer::kFullAttenuation);
    if (m_primary
        && RE_logDSFailure(m_primary->setVolume(level), kCategory, "Cannot set volume for primary buffer")
               == PL_DSResult::kOk)
        return;
    // Reached without a primary buffer or when it refuses the level. Each channel then takes the
    // volume as an amplitude, in place of the one it had.
    for (const auto& channel : m_channels)
        std::ignore = channel->setVolume(volume);
}

const char* RE_DDSoundRenderer::errorName(PL_DSResult result)
{
    switch (result) {
    case PL_DSResult::kNoInterface: return "DSERR_NOINTERFACE";
    case PL_DSResult::kUnsupported: return "DSERR_UNSUPPORTED";
    case PL_DSResult::kGeneric: return "DSERR_GENERIC";
    case PL_DSResult::kNoAggregation: return "DSERR_NOAGGREGATION";
    case PL_DSResult::kOutOfMemory: return "DSERR_OUTOFMEMORY";
    case PL_DSResult::kInvalidParam: return "DSERR_INVALIDPARAM";
    case PL_DSResult::kAllocated: return "DSERR_ALLOCATED";
    case PL_DSResult::kControlUnavailable: return "DSERR_CONTROLUNAVAIL";
    case PL_DSResult::kInvalidCall: return "DSERR_INVALIDCALL";
    case PL_DSResult::kPriorityLevelNeeded: return "DSERR_PRIOLEVELNEEDED";
    case PL_DSResult::kBadFormat: return "DSERR_BADFORMAT";
    case PL_DSResult::kNoDriver: return "DSERR_NODRIVER";
    case PL_DSResult::kAlreadyInitialized: return "DSERR_ALREADYINITIALIZED";
    case PL_DSResult::kBufferLost: return "DSERR_BUFFERLOST";
    case PL_DSResult::kOtherAppHasPriority: return "DSERR_OTHERAPPHASPRIO";
    case PL_DSResult::kUninitialized: return "DSERR_UNINITIALIZED";
    // Takes in every code not listed, so the result is never null and can go straight into a log
    // format. The names are literals, which the caller need not free.
    default: return "Unknown HRESULT";
    }
}
