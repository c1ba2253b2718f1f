/*
 * Maps a URL, a block of host data or a packet source to a concrete session class. The public
 * functions run inside OS_guarded, which turns a failed construction into a status, and hand the
 * choice for files and data to makeForFile and makeForData. Both of these pass SDP descriptions on
 * to DL_CreateSessionForSDP.
 */
#include "player/dmif/DL_SessionFactory.h"

#include "general/os/OS_Status.h"
#include "general/util/UT_Text.h"
#include "player/dmif/local/DL_ESSession.h"
#include "player/dmif/local/DL_MP4Session.h"
#include "player/dmif/local/DL_MTXSession.h"
#include "player/dmif/local/DL_URLFileSession.h"
#include "player/dmif/streaming/DL_NetworkSession.h"
#include "player/dmif/streaming/DL_PacketStreamSession.h"
#include "player/dmif/streaming/DL_ReopeningSession.h"

#include <array>

namespace {

// The new object is complete before the assignment, so a constructor that throws leaves the
// caller's `session` as it was.
template <typename Session, typename... Arguments>
OS_Status make(std::unique_ptr<DL_Session>& session, Arguments&&... arguments)
{
    session = std::make_unique<Session>(std::forward<Arguments>(arguments)...);
    return kOk;
}

// Looks only at the end of the URL, ignoring case: "clip.MP4" matches ".mp4", but "clip.mp4?x=1"
// does not.
bool hasExtension(const DL_Source& source, std::string_view extension)
{
    return OS_endsWithIgnoreCase(source.url, extension);
}

OS_Status makeForFile(DL_Source source, std::unique_ptr<DL_Session>& session)
{
    if (hasExtension(source, ".mp4") || hasExtension(source, ".mpg4"))
        return make<DL_MP4Session>(session, std::move(source));
    if (hasExtension(source, ".sdp"))
        return DL_CreateSessionForSDP(std::move(source), session);
    if (hasExtension(source, ".m4e"))
        return make<DL_URLFileSession>(session, std::move(source));
    if (hasExtension(source, ".mtx") || hasExtension(source, ".xml"))
        return make<DL_MTXSession>(session, std::move(source));
    // Any other extension, or none, ends up here, so an unknown file type is not refused at this
    // point.
    return make<DL_ESSession>(session, std::move(source.url));
}

OS_Status makeForData(DL_Source source, std::unique_ptr<DL_Session>& session)
{
    if (hasExtension(source, ".mtx"))
        return make<DL_MTXSession>(session, std::move(source));
    if (hasExtension(source, ".m4e"))
        return make<DL_URLFileSession>(session, std::move(source));

    std::array<uint8_t, 4> signature{};
    // A name ending in ".mp4" needs no look at the bytes, and data shorter than four bytes cannot
    // be tested; both go straight to the MP4 session below.
    if (!hasExtension(source, ".mp4") && source.data->length >= signature.size()) {
        if (!source.data->read(0, signature))
            return kDeliveryIoError;
        // Two characters decide here, so "v=0" and whatever follows it counts as SDP, whereas
        // "url=" must fill all four bytes.
        if (UT_asText(signature).starts_with("v="))
            return DL_CreateSessionForSDP(std::move(source), session);
        if (UT_asText(signature) == "url=")
            return make<DL_URLFileSession>(session, std::move(source));
    }
    return make<DL_MP4Session>(session, std::move(source));
}

} // namespace

OS_Status DL_CreateSessionForURL(std::string_view url, std::unique_ptr<DL_Session>& session)
{
    return OS_guarded([&] {
        if (OS_startsWithIgnoreCase(url, "file:"))
            return makeForFile({std::string(url)}, session);
        // The network session is wrapped in a DL_ReopeningSession here, whereas
        // DL_CreateSessionForSDP returns one without that wrapper.
        if (OS_startsWithIgnoreCase(url, "rtsp:"))
            return make<DL_ReopeningSession>(
                session, std::make_unique<DL_NetworkSession>(DL_Source{std::string(url)}));
        return kBadURL;
    });
}

OS_Status DL_CreateSessionForData(std::string_view name, const DL_HostData& data,
                                  std::unique_ptr<DL_Session>& session)
{
    return OS_guarded([&] { return makeForData({std::string(name), data}, session); });
}

OS_Status DL_CreatePacketStreamSession(std::string_view url, DL_PacketSource& source,
                                       std::unique_ptr<DL_Session>& session)
{
    return OS_guarded([&] { return make<DL_PacketStreamSession>(session, std::string(url), source); });
}

OS_Status DL_CreateSessionForSDP(DL_Source source, std::unique_ptr<DL_Session>& session)
{
    return OS_guarded([&] { return make<DL_NetworkSession>(session, std::move(source)); });
}
