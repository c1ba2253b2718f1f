#pragma once

#include "tests/support/Process.h"

#include <string>
#include <vector>

/// An MP4 file of 25 frames a second, MPEG-4 video and stereo AAC, for ffmpeg and GStreamer to stream.
class StreamClip {
public:
    static constexpr uint32_t kVideoESID = 201;
    static constexpr uint32_t kAudioESID = 101;

    struct Options {
        std::string source = "testsrc2"; ///< One of ffmpeg's generators.
        std::string filter;              ///< Filters after it, each with a comma before.
        std::string sound = "sine=440:r=44100";
        int width = 320;
        int height = 240;
        int seconds = 4;
        std::string encoder = "-q:v 4 -g 25";
    };

    struct Sample {
        Bytes bytes;
        double seconds = 0; ///< When it is presented.
        bool isKey = false;
    };

    explicit StreamClip(Options options);

    [[nodiscard]] const Options& options() const { return m_options; }
    [[nodiscard]] std::string path() const { return m_folder.path("clip.mp4"); }

    /// The samples of the "v" or "a" track in decoding order, as ffprobe finds them.
    [[nodiscard]] std::vector<Sample> samples(const std::string& track) const;

    /// ffmpeg's description of the clip sent to two rtp: URLs, which an empty one leaves out.
    [[nodiscard]] std::string describe(const std::string& videoURL, const std::string& audioURL) const;

    /// The command that sends it there in real time, one AAC frame to a packet.
    [[nodiscard]] std::string sendCommand(const std::string& videoURL, const std::string& audioURL) const;

    /// A description with the lines that make it a presentation: an initial object descriptor and ES ids.
    [[nodiscard]] std::string complete(const std::string& sdp, bool ismaCompliance) const;

private:
    Options m_options;
    TempDir m_folder;
};

/// GStreamer's RTSP server with one clip, on a free port of the loopback interface. It speaks UDP,
/// interleaved TCP and the HTTP tunnel.
class GStreamerServer {
public:
    enum class Description {
        kStock,    ///< Not a presentation.
        kComplete, ///< As StreamClip::complete makes it, with the clip's duration.
        kISMA,     ///< The same with "isma-compliance".
    };

    /// `environment` holds shell assignments for the settings that rtsp_server.c lists.
    explicit GStreamerServer(const StreamClip& clip, Description description = Description::kISMA,
                             const std::string& environment = {});

    [[nodiscard]] const std::string& url() const { return m_url; }
    [[nodiscard]] const Process& process() const { return m_process; }

private:
    TempDir m_folder;
    Process m_process;
    std::string m_url;
};
