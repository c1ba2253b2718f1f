#pragma once

#include "general/util/UT_CookieJar.h"
#include "player/dmif/net/DL_SDPSessionDescription.h"
#include "player/dmif/net/DL_UpdateChecker.h"
#include "player/dmif/rtsp/DL_RTSPReader.h"
#include "player/dmif/rtsp/DL_RTSPWriter.h"

/// What a DL_RTSPSession has for as long as it talks to one server.
struct DL_RTSPConnection {
    explicit DL_RTSPConnection(DL_IODispatcher& dispatcher)
        : reader(std::make_shared<DL_RTSPReader>(dispatcher))
    {}
    ~DL_RTSPConnection() { reader->close(); }

    std::string host;
    std::unique_ptr<DL_IOHandle> handle;
    std::shared_ptr<DL_RTSPReader> reader;
    DL_RTSPWriter writer{*reader};
    std::optional<UT_CookieJar> cookieJar; ///< Saves the cookies when it goes.
    std::optional<DL_UpdateChecker> updateChecker;
    bool isEstablished = false;

    // From the DESCRIBE answers.
    std::string contentBase;
    std::string sdpText;
    DL_SDPSessionDescription description; ///< Points into sdpText.
    std::vector<uint8_t> iod;
    bool offersRetransmission = false;

    // From the Session header.
    std::string sessionId;
    double keepAlivePeriod = 50.0; ///< Seconds.
    std::optional<uint32_t> lastKeepAlive;
};
