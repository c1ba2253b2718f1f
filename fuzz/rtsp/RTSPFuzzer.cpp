// What a server sends on an RTSP connection. The first byte is the size of the pieces in which it arrives.

#include "general/util/UT_Text.h"
#include "player/dmif/rtsp/DL_RTSPHeaders.h"
#include "tests/support/net/ReplayedConnection.h"

#include <cstdlib>
#include <tuple>

namespace {

constexpr uint32_t kRequestCount = 4;

// Both outcomes of a request, a response or an error, pass through noteAnswer, which counts them
// for the check at the end.
struct Client final : DL_RTSPResponseHandler, DL_InterleavedReceiver {
    bool onError(OS_Status /*status*/) override { return noteAnswer(); }

    bool onResponse(const DL_RTSPMessage& message, std::string_view body) override
    {
        // The body must be as long as its header says, however the pieces were cut.
        if (body.size() != message.getContentLength())
            std::abort();
        std::ignore = DL_RTSPTransportHeader::parse(message.getHeader("Transport").value_or(""));
        if (const auto session = message.getHeader("Session"); session && !session->empty())
            std::ignore = DL_RTSPSessionHeader::parse(*session);
        for (DL_RTSPHeaderOptionsParser lists(message.getHeader("RTP-Info").value_or(""));
             lists.HasMoreOptionsLists();)
            std::ignore = DL_RTPInfo::read(lists);
        return noteAnswer();
    }

    bool noteAnswer()
    {
        // Catches a surplus answer as it arrives; the check after the replay catches a missing
        // one.
        if (++answers > kRequestCount)
            std::abort();
        return true;
    }

    DL_Allocator& getAllocator(uint32_t /*channel*/) override { return allocator; }
    void onFrame(uint32_t /*channel*/, DL_Datagram /*frame*/) override {}

    DL_MallocAllocator allocator;
    uint32_t answers = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Client client;
    // Adding 1 gives pieces of 1 to 256 bytes, so a first byte of 0 cannot ask for empty ones.
    ReplayedConnection connection(UT_asText({data + 1, size - 1}), data[0] + size_t{1});
    // Registered before the replay, so that responses numbered 1 to 4 find a request waiting.
    for (uint32_t cseq = 1; cseq <= kRequestCount; ++cseq)
        std::ignore = connection.reader->expectResponse(DL_RTSPMethod::kSetup, cseq, client);
    std::ignore = connection.reader->registerInterleavedChannel(0, client);
    connection.replay();

    // Every request hears of its end exactly once.
    connection.reader->failRequest(kNotConnected);
    // Requests that the replay left open have been failed by now, so a lower count means one was
    // dropped in silence.
    if (client.answers != kRequestCount)
        std::abort();
    return 0;
}
