/*
 * Has ffmpeg make one MP4 clip and derives the rest from that file: its samples, its SDP text and
 * the command that sends it. describe() yields ffmpeg's plain SDP, complete() runs a script over
 * such a text, and extraLines() filters the outcome for the RTSP server, which writes a
 * description of its own. Both methods write plain.sdp in the clip's folder, so they return text
 * and not a path.
 */
#include "tests/support/net/StreamClip.h"

#include "general/util/UT_Text.h"

#include <stdexcept>

namespace {

std::string outputOf(const std::string& command)
{
    const CommandResult result = runCommand(command);
    if (result.exitStatus != 0)
        throw std::runtime_error("failed: " + command);
    return result.output;
}

// ffmpeg applies options to the output URL after them, so each output repeats its own. Without
// -muxdelay 0 the RTP muxer may gather several AAC frames in a packet.
std::string rtpOutputs(const std::string& videoURL, const std::string& audioURL, const std::string& options)
{
    std::string outputs;
    if (!videoURL.empty())
        outputs += " -map 0:v -c copy " + options + " -f rtp '" + videoURL + "'";
    if (!audioURL.empty())
        outputs += " -map 0:a -c copy -muxdelay 0 " + options + " -f rtp '" + audioURL + "'";
    return outputs;
}

/// The lines that the server has to add to its own description.
std::string extraLines(const StreamClip& clip, GStreamerServer::Description description)
{
    if (description == GStreamerServer::Description::kStock)
        return {};
    const std::string sdp = clip.complete(clip.describe("rtp://127.0.0.1:9", "rtp://127.0.0.1:11"),
                                          description == GStreamerServer::Description::kISMA);
    // The server puts lines before the first m= at session level, so the range leads; 4 seconds
    // give npt=0-4. It counts m= lines without comparing names, so video has to come before audio,
    // as in its own description.
    std::string lines = UT_format("a=range:npt=0-%d\n", clip.options().seconds);
    for (std::string_view rest = sdp; !rest.empty();) {
        const std::string_view line = OS_takeField(rest, '\n');
        if (line.starts_with("m=") || line.starts_with("a=mpeg4-") || line.starts_with("a=isma-"))
            lines.append(line).append("\n");
    }
    return lines;
}

} // namespace

StreamClip::StreamClip(Options options) : m_options(std::move(options))
{
    // The default generators have no end, so -t sets the length: 4 seconds make 100 pictures.
    ffmpeg(UT_format("-f lavfi -i '%s=s=%dx%d:r=25%s' -f lavfi -i '%s' -t %d -c:v mpeg4 %s "
                     "-c:a aac -ac 2 -b:a 64k %s",
                     m_options.source.c_str(), m_options.width, m_options.height, m_options.filter.c_str(),
                     m_options.sound.c_str(), m_options.seconds, m_options.encoder.c_str(), path().c_str()));
}

std::vector<StreamClip::Sample> StreamClip::samples(const std::string& track) const
{
    const Bytes file = readFile(path());
    const std::string table =
        outputOf("ffprobe -v error -select_streams " + track
                 + " -show_entries packet=pts_time,size,pos,flags -of csv=p=0 " + path());
    std::vector<Sample> samples;
    for (std::string_view rest = table; !rest.empty();) {
        std::string_view row = OS_takeField(rest, '\n');
        if (row.empty())
            continue;
        // Each call takes a field off the front of the row, so the order of these statements is
        // ffprobe's. The row 0.040000,512,4096,K__ gives 512 bytes from file offset 4096, at 0.04
        // s, as a key sample.
        const double seconds = OS_parseDouble(OS_takeField(row, ','));
        const int size = OS_parseInteger(OS_takeField(row, ','));
        const auto start = file.begin() + OS_parseInteger(OS_takeField(row, ','));
        samples.push_back({Bytes(start, start + size), seconds, row.starts_with('K')});
    }
    return samples;
}

std::string StreamClip::describe(const std::string& videoURL, const std::string& audioURL) const
{
    const std::string file = m_folder.path("plain.sdp");
    ffmpeg("-i " + path() + " -sdp_file " + file + rtpOutputs(videoURL, audioURL, "-frames 0"));
    return readText(file);
}

std::string StreamClip::sendCommand(const std::string& videoURL, const std::string& audioURL) const
{
    // exec puts ffmpeg in the shell's place, so a signal to the started process reaches ffmpeg
    // itself.
    return "exec ffmpeg -v error -nostdin -re -i " + path() + rtpOutputs(videoURL, audioURL, "");
}

std::string StreamClip::complete(const std::string& sdp, bool ismaCompliance) const
{
    return outputOf(UT_format("%s --size %d %d %s %s", sourcePath("scripts/complete-sdp").c_str(),
                              m_options.width, m_options.height, ismaCompliance ? "--isma" : "",
                              m_folder.write("plain.sdp", sdp).c_str()));
}

// The server prints its URL once it listens, so reading that line makes the constructor wait until
// clients can connect. The members are initialised in the order folder, process, URL, which this
// depends on.
GStreamerServer::GStreamerServer(const StreamClip& clip, Description description,
                                 const std::string& environment)
    : m_process(UT_format("exec env %s %s 0 %s %s", environment.c_str(),
                          buildPath("tests/rtsp_server").c_str(), clip.path().c_str(),
                          m_folder.write("extra.sdp", extraLines(clip, description)).c_str())),
      m_url(m_process.readLine())
{}
