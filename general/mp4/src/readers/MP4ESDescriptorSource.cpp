/*
 * Builds a complete ES descriptor for a track from the one stored with its sample description, the
 * track's references and the caller's options. makeDescriptor does the work on a copy: it sets the
 * IDs, applies the overrides, chooses the SL configuration and last looks for the clock stream.
 * MP4ESDescriptorSource calls it for many tracks, sharing the movie-wide clock between calls and
 * limiting the total size, while the free functions start afresh each time.
 */
#include "general/mp4/src/readers/MP4ESDescriptorSource.h"

#include "general/mp4/src/MP4MovieRecord.h"

#include <tuple>

namespace {

/// The first entry of a track reference, if the track has one.
MP4Status getFirstReference(const MP4Track& track, uint32_t type, std::optional<uint32_t>& entry)
{
    std::optional<MP4Words> trackIDs;
    MP4_TRY(MP4GetTrackReference(track, type, trackIDs));
    // A reference that exists but lists no tracks counts as none.
    entry = trackIDs && !trackIDs->empty() ? std::optional(trackIDs->front()) : std::nullopt;
    return MP4Status::kOk;
}

/// The stream whose clock serves all tracks that name none: the first that any track names, else track 1.
MP4Status getMovieClockStream(MP4Movie& movie, uint32_t& ESID)
{
    for (const MP4Track* const track : movie.movieAtom().tracks()) {
        std::optional<uint32_t> named;
        MP4_TRY(getFirstReference(*track, kMP4SyncReference, named));
        if (named) {
            ESID = *named;
            // A sync reference of 0 means that the track is its own clock, so the track's own ID
            // is what the other tracks need.
            return ESID == 0 ? MP4GetTrackID(*track, ESID) : MP4Status::kOk;
        }
    }
    MP4Track* first = nullptr;
    MP4_TRY(MP4GetMovieIndTrack(movie, 1, first));
    return MP4GetTrackID(*first, ESID);
}

/// `movieClock` keeps the result of getMovieClockStream, which walks all the tracks, from call to call.
MP4Status getClockStream(MP4Movie& movie, const MP4Track& track, std::optional<uint32_t>& movieClock,
                         uint32_t& ESID)
{
    std::optional<uint32_t> named;
    MP4_TRY(getFirstReference(track, kMP4SyncReference, named));
    // The named ID is passed on as it is, so a 0 stays 0 here.
    if (named) {
        ESID = *named;
        return MP4Status::kOk;
    }
    if (!movieClock)
        MP4_TRY(getMovieClockStream(movie, movieClock.emplace()));
    uint32_t ownID = 0;
    MP4_TRY(MP4GetTrackID(track, ownID));
    // An ESID of 0 says that the stream keeps its own clock. If the movie clock is track 1, then
    // track 1 gets 0 and a track 2 that names no clock gets 1.
    ESID = movieClock == ownID ? 0 : *movieClock;
    return MP4Status::kOk;
}

MP4Status setClocks(MP4SLConfigSettings& settings, MP4Movie& movie, const MP4Media& media)
{
    // Clock references tick at the movie's time scale, while time stamps tick at the media's.
    MP4_TRY(MP4GetMovieTimeScale(movie, settings.OCRResolution));
    MP4_TRY(MP4GetMediaTimeScale(media, settings.timeStampResolution));
    settings.timeScale = settings.accessUnitDuration = settings.compositionUnitDuration =
        settings.timeStampResolution;
    return MP4Status::kOk;
}

// A configuration in the options wins over the stored one, and its clocks are filled in only if
// `predefined` is 0. A stored configuration is expanded if it is the predefined one for files, and
// otherwise kept. With neither there is nothing to describe the packets, which is an error.
MP4Status chooseSLConfig(MP4ES_Descriptor& descriptor, const MP4ESDescriptorOptions& options, MP4Movie& movie,
                         const MP4Media& media)
{
    if (!options.slConfig && !descriptor.slConfig)
        return MP4_FAIL(kInvalidMedia);
    // This has to be a copy, because the emplace below destroys the stored configuration that it
    // may come from.
    MP4SLConfigSettings settings = options.slConfig ? *options.slConfig : descriptor.slConfig->settings;
    if (options.slConfig) {
        if (settings.predefined == 0)
            MP4_TRY(setClocks(settings, movie, media));
    } else if (settings.predefined == MP4SLConfigDescriptor::kPredefinedForFiles) {
        // The packets of a track reader.
        settings = {
            .useRandomAccessPointFlag = true,
            .useTimeStampsFlag = true,
            .timeStampLength = 32,
            .packetSeqNumLength = 5,
        };
        // The lengths above match the header that MP4SLPacket_write produces, with five bits of
        // sequence number and 32-bit time stamps. The clocks must be set after the assignment,
        // which resets the fields that it does not name.
        MP4_TRY(setClocks(settings, movie, media));
    }
    descriptor.slConfig.emplace(settings);
    return MP4Status::kOk;
}

MP4Status overrideFields(MP4ES_Descriptor& descriptor, const MP4ESDescriptorOptions& options)
{
    // Only these two options need a decoder configuration, so a descriptor without one fails only
    // when they are given. An option that is absent keeps the stored value.
    if (options.bufferSizeDB || options.maxBitrate) {
        if (!descriptor.decoderConfig())
            return MP4_FAIL(kInvalidMedia);
        MP4DecoderInformation& decoder = descriptor.decoderConfig()->information;
        decoder.bufferSizeDB = options.bufferSizeDB.value_or(decoder.bufferSizeDB);
        decoder.maxBitrate = options.maxBitrate.value_or(decoder.maxBitrate);
    }
    if (options.URL)
        descriptor.URLString = *options.URL;
    // A track told to use itself as its clock gets 0, as in getClockStream.
    if (options.OCRESID)
        descriptor.OCRESID = options.OCRESID == options.trackID ? 0 : *options.OCRESID;
    return MP4Status::kOk;
}

MP4Status makeDescriptor(MP4Movie& movie, uint32_t trackID, uint64_t mediaTime,
                         const MP4ESDescriptorOptions* wishes, std::optional<uint32_t>& movieClock,
                         std::unique_ptr<MP4ES_Descriptor>& descriptor)
{
    const MP4ESDescriptorOptions none;
    const MP4ESDescriptorOptions& options = wishes ? *wishes : none;
    MP4Track* track = nullptr;
    MP4Media* media = nullptr;
    uint32_t descriptionIndex = 0;
    MP4ES_Descriptor* stored = nullptr;
    std::optional<uint32_t> dependsOn;
    MP4_TRY(MP4GetMovieTrack(movie, trackID, track));
    MP4_TRY(MP4GetTrackMedia(*track, media));
    MP4_TRY(MP4GetMediaSampleDescIndex(*media, mediaTime, descriptionIndex));
    MP4_TRY(MP4GetMediaESD(*media, descriptionIndex, stored));
    MP4_TRY(getFirstReference(*track, kMP4DependenceReference, dependsOn));

    // The stored descriptor belongs to the movie and may serve further calls, so the changes go
    // into a copy.
    auto copy = std::make_unique<MP4ES_Descriptor>(*stored);
    copy->ESID = trackID;
    // Without a dependence reference the stored value stands.
    copy->dependsOnES = dependsOn.value_or(copy->dependsOnES);
    MP4_TRY(overrideFields(*copy, options));
    MP4_TRY(chooseSLConfig(*copy, options, movie, *media));
    // A stream is of use even if its clock cannot be worked out.
    if (!options.OCRESID && copy->OCRESID == 0)
        std::ignore = getClockStream(movie, *track, movieClock, copy->OCRESID);
    // The result is handed over only here, so an earlier failure leaves the caller's descriptor as
    // it was.
    descriptor = std::move(copy);
    return MP4Status::kOk;
}

} // namespace

MP4Status MP4GetTrackOCRESID(MP4Movie& movie, const MP4Track& track, uint32_t& ESID)
{
    std::optional<uint32_t> movieClock;
    return getClockStream(movie, track, movieClock, ESID);
}

MP4Status MP4MakeTrackESDescriptor(MP4Movie& movie, uint32_t trackID, uint64_t mediaTime,
                                   const MP4ESDescriptorOptions* options,
                                   std::unique_ptr<MP4ES_Descriptor>& descriptor)
{
    std::optional<uint32_t> movieClock;
    return MP4_guarded(
        [&] { return makeDescriptor(movie, trackID, mediaTime, options, movieClock, descriptor); });
}

void MP4ESDescriptorOptionsList::add(const MP4ESDescriptorOptions& options)
{
    m_byTrack.try_emplace(options.trackID, options);
    m_hasSLConfig |= options.slConfig.has_value();
}

const MP4ESDescriptorOptions* MP4ESDescriptorOptionsList::find(uint32_t trackID) const
{
    const auto found = m_byTrack.find(trackID);
    // The pointer leads into the map and stays valid when options for other tracks are added.
    return found == m_byTrack.end() ? nullptr : &found->second;
}

MP4Status MP4ESDescriptorSource::make(uint32_t trackID, uint64_t mediaTime, MP4DescriptorPtr& descriptor)
{
    std::unique_ptr<MP4ES_Descriptor> made;
    MP4_TRY(makeDescriptor(m_movie, trackID, mediaTime, m_options.find(trackID), m_movieClock, made));
    MP4_TRY(made->calculateSize());
    // The total runs over all calls on this source. Exactly 16 << 20 = 16777216 bytes still pass
    // and one more fails; since the total never shrinks, every later call that gets this far fails
    // too.
    m_totalSize += made->size();
    if (m_totalSize > kMaxTotalSize)
        return MP4_FAIL(kBadData);
    descriptor = std::move(made);
    return MP4Status::kOk;
}
