/*
 * Opens an MP4 movie from a path or through the host's read callback, and makes a channel for each
 * enabled track. The movie is held by a shared pointer that clones and channels share, so closing
 * one session does not take it from the others. While the channels play, the session gathers from
 * them whether the file turned out to be cut short, and reports that once they have run out.
 */
#include "player/dmif/local/DL_MP4Session.h"

#include "general/os/OS_Config.h"
#include "general/os/OS_Debug.h"
#include "player/dmif/local/DL_MP4Channel.h"
#include "player/dmif/local/DL_MP4SceneSynthesis.h"
#include "player/dmif/local/DL_MP4Status.h"

#include <algorithm>
#include <optional>
#include <tuple>

#include <unistd.h>

// A clone arrives with its movie already open and skips that step. The scene has to be synthesized
// before the descriptor is read and the channels are made, because it adds tracks and replaces the
// descriptor's entries.
OS_Status DL_MP4Session::open()
{
    if (!m_movie)
        OS_TRY(openMovie());
    OS_TRY(DL_SynthesizeScene(*m_movie));
    DL_TRY_MP4(MP4GetMovieIOD(*m_movie, m_iod));
    OS_TRY(readDuration());
    return makeChannels();
}

void DL_MP4Session::close()
{
    DL_LocalSession::close();
    m_movie.reset();
}

OS_Status DL_MP4Session::openMovie()
{
    const auto mode = OS_getConfigFlag("mp4.debug", false) ? MP4OpenMode::kDump : MP4OpenMode::kQuiet;
    MP4MoviePtr movie;
    if (const auto& data = m_source.data) {
        // The callback keeps a copy of the host's data description instead of referring to
        // m_source, since the movie can outlive this session through a clone.
        const auto read = [host = *data](uint32_t offset, std::span<uint8_t> buffer) {
            return host.read(offset, buffer);
        };
        DL_TRY_MP4(MP4OpenMovieWithCallbacks(movie, read, data->length, mode));
    } else {
        std::string path;
        OS_TRY(m_source.getPath(path));
        const OS_Status status = MP4ErrorToResult(MP4OpenMovieFile(movie, path, mode));
        // The library knows only a missing file; a host is to tell the user that this one may not be read.
        if (status == kMP4FileNotFound && access(path.c_str(), F_OK) == 0 && access(path.c_str(), R_OK) != 0)
            return kCannotOpenForReading;
        OS_TRY(status);
    }
    // Set only on success, so that after a failure the next open() tries again.
    m_movie = std::move(movie);
    return kOk;
}

OS_Status DL_MP4Session::readDuration()
{
    if (MP4MovieCountsNoTicks(*m_movie)) {
        m_duration = MP4GetMovieMediaEnd(*m_movie); // Its own durations are in ticks of an unknown length.
        return kOk;
    }
    uint64_t whole = 0;
    uint64_t duration = 0;
    uint32_t timeScale = 0;
    DL_TRY_MP4(MP4GetMovieDuration(*m_movie, whole));
    DL_TRY_MP4(MP4GetMovieDurationInFile(*m_movie, duration));
    DL_TRY_MP4(MP4GetMovieTimeScale(*m_movie, timeScale));
    // A time scale of 0 leaves the duration unknown, as -1. Otherwise 5400 ticks in the file at
    // 600 per second give 9 s, and if the whole movie has 9000, the log says 9 of 15.
    m_duration = timeScale != 0 ? static_cast<double>(duration) / timeScale : -1.0;
    if (duration < whole && timeScale != 0) {
        // As an interrupted download leaves a file: what is there plays.
        std::string name = m_source.url;
        // The path only makes the message clearer, so failing to get one does not matter.
        std::ignore = m_source.getPath(name);
        OS_LOG_ERROR(nullptr, "%s is cut short: its samples end at %.3f s of %.3f, and it plays that far",
                     name.c_str(), m_duration, static_cast<double>(whole) / timeScale);
    }
    return kOk;
}

OS_Status DL_MP4Session::makeChannels()
{
    // Track indices start at 1. A disabled track is passed over before init(), so a fault in its
    // description cannot make open() fail, whereas one in an enabled track does.
    for (uint32_t index = 1; index <= MP4GetMovieTrackCount(*m_movie); ++index) {
        MP4Track* track = nullptr;
        bool enabled = false;
        DL_TRY_MP4(MP4GetMovieIndTrack(*m_movie, index, track));
        DL_TRY_MP4(MP4GetTrackEnabled(*track, enabled));
        if (!enabled)
            continue;

        auto channel = std::make_unique<DL_MP4Channel>(m_movie, *track);
        OS_TRY(channel->init());
        m_channels.push_back(std::move(channel));
    }
    return kOk;
}

double DL_MP4Session::limitEnd(double end) const
{
    // For a movie of 10 s, an end of 4 stays 4, while 25 and the open range's -1 both become 10.
    // With an unknown duration the result is -1, an open range again.
    return end >= 0.0 && end <= m_duration ? end : m_duration;
}

std::unique_ptr<DL_Session> DL_MP4Session::clone() const
{
    auto session = std::make_unique<DL_MP4Session>(m_source);
    // Only the movie is handed over; the clone makes channels and reads the duration in its own
    // open().
    session->m_movie = m_movie;
    return session;
}

OS_Status DL_MP4Session::getDeliveryStatus()
{
    // Once reported, the error stays for the life of the session, and the message is logged a
    // single time.
    if (m_saidCutShort)
        return kMP4IoError;
    std::optional<double> cutTime;
    for (const auto& channel : m_channels) {
        // A channel that is detached or not playing will not run out, so it must not hold back the
        // report.
        if (!channel->isAttached() || !channel->isPlaying())
            continue;
        const auto& own = static_cast<const DL_MP4Channel&>(*channel); // the only kind this session makes
        // The latest cut counts: tracks cut at 4.0 s and 4.2 s give 4.2. A track that ended
        // normally adds no time, and without any cut the status stays kOk.
        if (const auto end = own.getCutTime())
            cutTime = std::max(cutTime.value_or(0.0), *end);
        else if (!own.hasEnded())
            return kOk; // what the file still holds plays first
    }
    if (!cutTime)
        return kOk;
    std::string name = m_source.url;
    std::ignore = m_source.getPath(name);
    OS_LOG_ERROR(nullptr, "%s was cut short while it played: what it held up to %.3f s has played",
                 name.c_str(), *cutTime);
    m_saidCutShort = true;
    return kMP4IoError;
}

bool DL_MP4Session::needsAllChannels()
{
    const auto scene =
        std::ranges::find(m_channels, OD_StreamType::kSceneDescription, &DL_Channel::getStreamType);
    // Only the first scene channel is examined, and the test for end() has to come before it is
    // dereferenced.
    return scene != m_channels.end() && static_cast<const DL_MP4Channel&>(**scene).isPlaceholderScene();
}
