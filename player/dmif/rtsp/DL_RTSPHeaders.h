#pragma once

// The structured header values of RTSP answers. All results are views into the value that was read.

#include "general/util/UT_TextScanner.h"
#include "player/dmif/rtp/DL_RTPTransport.h"

#include <optional>

/// Reads a header value that is a comma-separated sequence of lists, each a semicolon-separated sequence of
/// options. NextOptionsList comes before the first option.
class DL_RTSPHeaderOptionsParser {
public:
    struct Option {
        UT_StringSlice name;
        UT_StringSlice value; ///< Null without an "=".
    };

    explicit DL_RTSPHeaderOptionsParser(std::string_view value) : m_lists(value) {}

    [[nodiscard]] bool HasMoreOptionsLists() const { return !m_lists.isAtEnd(); }
    void NextOptionsList();
    [[nodiscard]] bool HasMoreOptions() const { return !m_options.isAtEnd(); }
    Option GetNextOption();

private:
    UT_TextScanner m_lists;
    UT_TextScanner m_options;
};

/// The first transport of a "Transport" header. What it does not give is 0 or empty.
struct DL_RTSPTransportHeader {
    DL_PortPair serverPorts;
    DL_PortPair interleaved;
    std::string_view source;

    /// Nothing for an empty value, or for channels that a "$" frame cannot name.
    [[nodiscard]] static std::optional<DL_RTSPTransportHeader> parse(std::string_view value);
};

struct DL_RTSPSessionHeader {
    std::string_view id;
    std::optional<double> timeout; ///< Seconds.

    /// Nothing when the id is empty or could not be sent back.
    [[nodiscard]] static std::optional<DL_RTSPSessionHeader> parse(std::string_view value);
};

/// What an "RTP-Info" header says about the next packet of one stream.
struct DL_RTPInfo {
    /// Servers disagree about the base in which an SSRC is written.
    struct SSRC {
        uint32_t hexadecimal = 0;
        uint32_t decimal = 0;
    };

    std::optional<std::string_view> url;
    std::optional<uint32_t> sequenceNumber;
    std::optional<uint32_t> rtpTime;
    std::optional<SSRC> ssrc;

    /// Reads the parser's next list.
    [[nodiscard]] static DL_RTPInfo read(DL_RTSPHeaderOptionsParser& parser);
};
