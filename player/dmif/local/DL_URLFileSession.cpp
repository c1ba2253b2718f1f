/*
 * Plays a small text file that points to a presentation, by forwarding each call to the session it
 * leads to. init reads the file, creates that target and hands it the listener, so the target
 * reports its results directly. While there is no target, requests are answered with
 * kSessionNotInitialized, or dropped if init has not supplied a listener.
 */
#include "player/dmif/local/DL_URLFileSession.h"

#include "general/os/OS_Status.h"
#include "general/os/OS_Text.h"
#include "general/util/UT_URL.h"
#include "player/dmif/DL_SessionFactory.h"

using namespace std::string_view_literals;

namespace {

/// Ends a ring of URL files that name each other.
constexpr int kMaxDepth = 8;

constexpr std::string_view kURLPrefix = "url=";

} // namespace

void DL_URLFileSession::init(DL_SessionListener& listener, const UT_Properties* properties)
{
    m_listener = &listener;
    // A target from an earlier init is used again, without reading the file a second time.
    const OS_Status status = m_target ? kOk : OS_guarded([this] { return makeTarget(); });
    if (status != kOk)
        return listener.onInitDone(status, {});
    m_target->init(listener, properties);
}

OS_Status DL_URLFileSession::makeTarget()
{
    // Depth 8 is still followed and 9 is refused.
    if (m_depth > kMaxDepth)
        return kBadURL;

    std::string text;
    OS_TRY(m_source.readAll(text));
    // Text that begins like a session description is not a link; the same source goes to an SDP
    // session.
    if (OS_startsWithIgnoreCase(text, "v="))
        return DL_CreateSessionForSDP(m_source, m_target);
    if (!OS_startsWithIgnoreCase(text, kURLPrefix))
        return kIoError;

    // The sv literal keeps the null character in the set, where a plain C string would end before
    // it. "URL=movie.mmf" followed by a line break yields "movie.mmf", which is then resolved
    // against this file's own URL.
    const auto line = std::string_view(text).substr(0, text.find_first_of("\r\n\0"sv));
    const auto reference = OS_trim(line.substr(kURLPrefix.size()));
    OS_TRY(DL_CreateSessionForURL(UT_resolveURL(reference, m_source.url), m_target));
    // The count passes to a next URL file before its init, which is when it reads its own text and
    // checks the depth.
    if (auto* next = dynamic_cast<DL_URLFileSession*>(m_target.get()))
        next->m_depth = m_depth + 1;
    return kOk;
}

void DL_URLFileSession::openChannel(DL_Channel& channel)
{
    if (m_target)
        m_target->openChannel(channel);
    else if (m_listener)
        m_listener->onChannelOpened(kSessionNotInitialized, channel);
}

void DL_URLFileSession::setupChannel(DL_Channel& channel, const DL_ChannelSetup& setup)
{
    if (m_target)
        m_target->setupChannel(channel, setup);
    else if (m_listener)
        m_listener->onChannelSetup(kSessionNotInitialized, channel);
}

void DL_URLFileSession::closeChannel(DL_Channel& channel)
{
    if (m_target)
        m_target->closeChannel(channel);
    else if (m_listener)
        m_listener->onChannelClosed(kSessionNotInitialized, channel);
}

void DL_URLFileSession::play(double start, double end, bool reposition)
{
    // The other requests follow this pattern too; a failed play reports the range 0 to 0.
    if (m_target)
        m_target->play(start, end, reposition);
    else if (m_listener)
        m_listener->onPlayDone(kSessionNotInitialized, 0.0, 0.0);
}

void DL_URLFileSession::pause()
{
    if (m_target)
        m_target->pause();
    else if (m_listener)
        m_listener->onPauseDone(kSessionNotInitialized);
}

void DL_URLFileSession::deinit()
{
    if (m_target)
        m_target->deinit();
    else if (m_listener)
        m_listener->onDeinitDone(kSessionNotInitialized);
}

void DL_URLFileSession::onReposition()
{
    // Without a target the call is dropped, even when there is a listener.
    if (m_target)
        m_target->onReposition();
}
