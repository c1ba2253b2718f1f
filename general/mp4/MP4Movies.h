#pragma once

// The ISO media file library: reads MP4 files (ISO/IEC 14496-12 and -14) and builds tracks in memory.
//
//     MP4MoviePtr movie;
//     MP4Track* track = nullptr;
//     MP4TrackReaderPtr reader;
//     if (MP4OpenMovieFile(movie, "clip.mp4") != MP4Status::kOk
//         || MP4GetMovieIndTrack(*movie, 1, track) != MP4Status::kOk
//         || MP4TrackReader_create(*track, reader) != MP4Status::kOk)
//         return;
//     MP4Handle data;
//     MP4AccessUnit unit;
//     while (MP4TrackReader_getNextAccessUnit(*reader, &data, unit) == MP4Status::kOk)
//         decode(data, unit.CTS);
//
// Ownership: a movie owns its tracks, media and user data; pointers to them are borrowed and last as long as
// it does. A track reader is the caller's and must go before its movie.
// Threads: a movie and everything obtained from it is used by one thread at a time.
// Arguments: indexes and sample numbers count from 1. A pointer to a handle may be null when the bytes are
// not wanted.
// Results: beyond those listed with a call, kBadParameter for an index out of range, kInvalidMedia when the
// file lacks an atom that the call needs, and kOutOfMemory. No call throws.

#include "general/mp4/MP4Handle.h"
#include "general/mp4/MP4Status.h"
#include "general/mp4/MP4Types.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

// Only a caller that looks into an ES descriptor, or owns one or some user data, needs their headers in src/.
class MediaAtom;
class MP4ES_Descriptor;
class MP4MovieRecord;
class MP4TrackReader;
class TrackAtom;
class UserDataAtom;

using MP4Movie = MP4MovieRecord;
using MP4Track = TrackAtom;
using MP4Media = MediaAtom;
using MP4UserData = UserDataAtom;

void MP4DisposeMovie(MP4Movie* movie);
void MP4TrackReader_destroy(MP4TrackReader* reader);

struct MP4Deleter {
    void operator()(MP4Movie* movie) const { MP4DisposeMovie(movie); }
    void operator()(MP4TrackReader* reader) const { MP4TrackReader_destroy(reader); }
};

/// Move it into a std::shared_ptr<MP4Movie> to share the movie.
using MP4MoviePtr = std::unique_ptr<MP4Movie, MP4Deleter>;
using MP4TrackReaderPtr = std::unique_ptr<MP4TrackReader, MP4Deleter>;

// Movies

/// `name` is a path or a "file:" URL. kFileNotFound; kIoError for an empty or cut file or one of 4 GiB or
/// more; kBadData, kInvalidMedia, kLargeAtomsNotSupported or kQuickTimeAtomsNotSupported for one that cannot
/// be parsed.
MP4Status MP4OpenMovieFile(MP4MoviePtr& movie, std::string_view name, MP4OpenMode mode = MP4OpenMode::kQuiet);

/// The movie keeps `read` and calls it, on the thread that reads, for every sample.
MP4Status MP4OpenMovieWithCallbacks(MP4MoviePtr& movie, MP4ReadCallback read, uint32_t size,
                                    MP4OpenMode mode = MP4OpenMode::kQuiet);

/// The bytes are not copied: they must outlive the movie.
MP4Status MP4NewMovieFromHandle(MP4MoviePtr& movie, MP4Bytes bytes, MP4OpenMode mode = MP4OpenMode::kQuiet);

/// An empty movie with a time scale of 600.
MP4Status MP4NewMovie(MP4MoviePtr& movie, uint32_t initialObjectDescriptorID, const MP4ProfileLevels& levels);

[[nodiscard]] uint32_t MP4GetMovieTrackCount(const MP4Movie& movie);
MP4Status MP4GetMovieIndTrack(MP4Movie& movie, uint32_t index, MP4Track*& track);

/// kBadParameter when no track has that ID.
MP4Status MP4GetMovieTrack(MP4Movie& movie, uint32_t trackID, MP4Track*& track);

MP4Status MP4GetMovieTimeScale(const MP4Movie& movie, uint32_t& timeScale);
/// Whether the movie header counts no ticks a second. The movie time scale is then taken as 1, and the
/// durations written in it, the movie's and its edits', say nothing of how long it plays.
bool MP4MovieCountsNoTicks(const MP4Movie& movie);
/// Whether the movie's file has become shorter since it was opened, as when it is cut short while it plays:
/// the samples past its new end then fail to read with kIoError.
bool MP4MovieFileIsCutShort(const MP4Movie& movie);
/// Where the samples of the longest track end, in seconds, each track by its own clock. Tracks whose
/// duration cannot be read do not count.
double MP4GetMovieMediaEnd(MP4Movie& movie);
MP4Status MP4SetMovieTimeScale(MP4Movie& movie, uint32_t timeScale);

/// The duration of the longest track, in the movie time scale, worked out afresh.
MP4Status MP4GetMovieDuration(MP4Movie& movie, uint64_t& duration);
MP4Status MP4UpdateMovieDuration(MP4Movie& movie);

/// Made on first use.
MP4Status MP4GetMovieUserData(MP4Movie& movie, MP4UserData*& userData);

/// kBadParameter when the ID is 0 or taken. The movie changes in memory only.
MP4Status MP4NewMovieTrack(MP4Movie& movie, MP4TrackKind kind, uint32_t trackID, MP4Track*& track);
MP4Status MP4NewMovieTrackNextID(MP4Movie& movie, MP4TrackKind kind, MP4Track*& track);

// The initial object descriptor (IOD). Without one, the calls give kInvalidMedia and MP4GetMovieIOD
// kBadParameter.

MP4Status MP4GetMovieProfileAndLevels(const MP4Movie& movie, MP4ProfileLevels& levels);
MP4Status MP4GetMovieInlineProfileFlag(const MP4Movie& movie, bool& flag);
MP4Status MP4SetMovieInlineProfileFlag(MP4Movie& movie, bool flag);

/// Removes every descriptor that the IOD holds.
MP4Status MP4ClearMovieIOD(MP4Movie& movie);
MP4Status MP4AddTrackIDToMovieIOD(MP4Movie& movie, const MP4Track& track);
MP4Status MP4AddTrackToMovieIOD(MP4Track& track);

/// The IOD as a terminal receives it: tag 0x02, with a full ES descriptor in place of each track ID.
MP4Status MP4GetMovieIOD(MP4Movie& movie, MP4Handle& bytes);
MP4Status MP4GetMovieIODWithSLConfig(MP4Movie& movie, const MP4SLConfigSettings* slConfig, MP4Handle& bytes);

/// The full ES descriptor of the sample description in use at `mediaTime`: the track ID as ES_ID, an explicit
/// SL configuration, and the streams it depends on. It shares its decoder configuration with the sample
/// description, so the bit rate and buffer size of `options` (which may be null) change both.
MP4Status MP4MakeTrackESDescriptor(MP4Movie& movie, uint32_t trackID, uint64_t mediaTime,
                                   const MP4ESDescriptorOptions* options,
                                   std::unique_ptr<MP4ES_Descriptor>& descriptor);

/// The ES_ID of the track's clock reference stream; 0 when it is its own.
MP4Status MP4GetTrackOCRESID(MP4Movie& movie, const MP4Track& track, uint32_t& ESID);

// Tracks

MP4Status MP4GetTrackID(const MP4Track& track, uint32_t& trackID);
MP4Status MP4GetTrackEnabled(const MP4Track& track, bool& enabled);
MP4Status MP4SetTrackEnabled(MP4Track& track, bool enabled);
[[nodiscard]] MP4Movie& MP4GetTrackMovie(MP4Track& track);
MP4Status MP4GetTrackMedia(MP4Track& track, MP4Media*& media);

/// Made on first use.
MP4Status MP4GetTrackUserData(MP4Track& track, MP4UserData*& userData);

/// In the movie time scale: the sum of the edits, or else the media's duration.
MP4Status MP4GetTrackDuration(MP4Track& track, uint64_t& duration);

/// Without `dataURL` (which includes its zero byte) the samples are kept inside the movie.
MP4Status MP4NewTrackMedia(MP4Track& track, MP4Media*& media, uint32_t handlerType, uint32_t timeScale,
                           std::optional<MP4Bytes> dataURL = std::nullopt);

/// Places the media on the track's timeline. A positive `trackStartTime` delays a track that has no edits
/// yet, and -1 appends an edit to one that has; other insertions among edits give kNotImplemented.
/// `mediaRate` is 0 or 1.
MP4Status MP4InsertMediaIntoTrack(MP4Track& track, int32_t trackStartTime, int32_t mediaStartTime,
                                  uint64_t segmentDuration, int32_t mediaRate);

/// The length of the empty edit that the track starts with, in the movie time scale.
[[nodiscard]] uint32_t MP4GetTrackOffset(const MP4Track& track);
MP4Status MP4SetTrackOffset(MP4Track& track, uint32_t offset);

/// Precise to whole seconds only; kMP4NoTime inside an empty edit and after the last edit.
MP4Status MP4TrackTimeToMediaTime(MP4Track& track, uint64_t trackTime, uint64_t& mediaTime);

/// `index` receives the entry's place among the references of that type. A track's own ID is stored as 0.
MP4Status MP4AddTrackReference(MP4Track& track, uint32_t referencedTrackID, uint32_t referenceType,
                               uint32_t* index = nullptr);
MP4Status MP4AddTrackReferenceToTrack(MP4Track& track, const MP4Track& referencedTrack,
                                      uint32_t referenceType, uint32_t* index = nullptr);

/// The track IDs of a reference, valid until one is added; absent when the track has no reference of that
/// type.
MP4Status MP4GetTrackReference(const MP4Track& track, uint32_t referenceType,
                               std::optional<MP4Words>& trackIDs);
MP4Status MP4GetTrackReferenceCount(const MP4Track& track, uint32_t referenceType, uint32_t& count);
MP4Status MP4GetTrackReferencedTrack(MP4Track& track, uint32_t referenceType, uint32_t index,
                                     MP4Track*& referencedTrack);

// Media: properties

[[nodiscard]] MP4Track& MP4GetMediaTrack(MP4Media& media);
MP4Status MP4GetMediaTimeScale(const MP4Media& media, uint32_t& timeScale);

/// The sum of the samples' durations, in the media time scale.
MP4Status MP4GetMediaDuration(MP4Media& media, uint64_t& duration);

/// The duration of the samples that are there, up to the first whose data lies past the end of a file that
/// is cut short; the media's duration when all of them are.
MP4Status MP4GetMediaDurationInFile(MP4Media& media, uint64_t& duration);

/// The movie's duration, or less in a file cut short: as far as the data of its tracks goes.
MP4Status MP4GetMovieDurationInFile(MP4Movie& movie, uint64_t& duration);
MP4Status MP4GetMediaLanguage(const MP4Media& media, MP4Language& language);
MP4Status MP4SetMediaLanguage(MP4Media& media, MP4Language language);
MP4Status MP4GetMediaHandlerDescription(const MP4Media& media, uint32_t& handlerType,
                                        MP4Handle* name = nullptr);
MP4Status MP4GetMediaSampleCount(const MP4Media& media, uint32_t& count);
MP4Status MP4GetMediaDataRefCount(const MP4Media& media, uint32_t& count);
MP4Status MP4GetMediaDataReference(const MP4Media& media, uint32_t index, MP4DataReference& reference);

/// kFileNotFound when a data reference names a file that does not exist.
MP4Status MP4CheckMediaDataReferences(const MP4Media& media);

// Media: sample descriptions. Only 'mp4s', 'mp4a' and 'mp4v' entries have an ES descriptor; for others the
// calls that need one give kInvalidMedia.

MP4Status MP4GetMediaSampleDescription(MP4Media& media, uint32_t index, MP4Handle* sampleEntry,
                                       uint32_t* dataReferenceIndex = nullptr);

/// The descriptor stays the media's.
MP4Status MP4GetMediaESD(MP4Media& media, uint32_t index, MP4ES_Descriptor*& descriptor,
                         uint32_t* dataReferenceIndex = nullptr);

/// The serialised DecoderConfigDescriptor, with its tag and size.
MP4Status MP4GetMediaDecoderConfig(MP4Media& media, uint32_t index, MP4Handle& bytes);

/// `decoderSpecificInfo` receives the payload, without tag and size. It is left as it is when the stream has
/// none, so pass an empty handle.
MP4Status MP4GetMediaDecoderInformation(MP4Media& media, uint32_t index, MP4DecoderInformation& information,
                                        MP4Handle* decoderSpecificInfo = nullptr);
MP4Status MP4GetMediaDecoderType(MP4Media& media, uint32_t index, MP4DecoderType& type,
                                 MP4Handle* decoderSpecificInfo = nullptr);

/// The description of the sample that holds `mediaTime`.
MP4Status MP4GetMediaSampleDescIndex(const MP4Media& media, uint64_t mediaTime, uint32_t& index);

// Media: samples. Reading gives kIoError when the bytes lie outside their file.

MP4Status MP4GetIndMediaSample(MP4Media& media, uint32_t sampleNumber, MP4Handle* data, MP4Sample& sample);

/// Where a sample lies in its file, without reading it.
MP4Status MP4GetIndMediaSampleReference(MP4Media& media, uint32_t sampleNumber, uint32_t& dataOffset,
                                        MP4Sample& sample, MP4Handle* sampleEntry = nullptr);

/// The sample that holds `mediaTime`.
MP4Status MP4GetMediaSample(MP4Media& media, uint64_t mediaTime, MP4Handle& data, MP4Sample& sample,
                            MP4Handle* sampleEntry = nullptr);

/// At or past the end of the media this is the number one past the last sample; without samples, 0.
MP4Status MP4MediaTimeToSampleNum(const MP4Media& media, uint64_t mediaTime, uint32_t& sampleNumber,
                                  MP4SampleTimes* times = nullptr);
MP4Status MP4SampleNumToMediaTime(const MP4Media& media, uint32_t sampleNumber, MP4SampleTimes& times);

/// The decoding time of the nearest sample, or sync sample, in a direction. kEndOfFile when no sync sample
/// follows; searching back from before the first sync sample finds that one. `time` is kMP4NoTime when there
/// is no sample.
MP4Status MP4GetMediaNextInterestingTime(const MP4Media& media, uint32_t flags, uint64_t searchFromTime,
                                         MP4Direction direction, uint64_t& time,
                                         uint32_t* duration = nullptr);

/// The sample that holds `mediaTime` as an SL packet with a length field; kNotImplemented for a clock
/// reference track.
MP4Status MP4GetMediaSLPacket(MP4Media& media, uint64_t mediaTime, uint32_t sequenceNumber, MP4Handle& packet,
                              MP4SampleTimes& times);

// Media: building

MP4Status MP4BeginMediaEdits(MP4Media& media);
MP4Status MP4EndMediaEdits(MP4Media& media);

/// Serialises a sample entry for MP4SampleBatch::sampleEntry. `decoderSpecificInfo` is empty or a whole
/// descriptor, with its tag and size. `decoder.upstream` is not used.
MP4Status MP4NewSampleDescription(MP4Track& track, MP4Handle& sampleEntry, uint32_t dataReferenceIndex,
                                  const MP4DecoderInformation& decoder, MP4Bytes decoderSpecificInfo = {});
MP4Status MP4NewSampleDescriptionWithOCRAssociation(MP4Track& track, MP4Handle& sampleEntry,
                                                    uint32_t dataReferenceIndex,
                                                    const MP4DecoderInformation& decoder,
                                                    MP4Bytes decoderSpecificInfo, uint32_t OCRESID);

/// `data` holds the samples one after the other and is copied.
MP4Status MP4AddMediaSamples(MP4Media& media, MP4Bytes data, const MP4SampleBatch& batch);

/// Adds samples that already lie at `dataOffset` of an external file.
MP4Status MP4AddMediaSampleReference(MP4Media& media, uint64_t dataOffset, const MP4SampleBatch& batch);

/// No location makes a self-contained entry, a location a 'url ' entry, and a location and a name a 'urn '
/// entry.
MP4Status MP4AddMediaDataReference(MP4Media& media, uint32_t& index,
                                   std::optional<MP4Bytes> location = std::nullopt,
                                   std::optional<MP4Bytes> name = std::nullopt);

/// Adds the pointer to the ES descriptor of the first sample description.
MP4Status MP4AddMediaIPMPDescriptorPointer(MP4Media& media, uint8_t IPMPDescriptorID);

// User data: items grouped by four-character type, and those of type 'uuid' also by their extended type.

MP4Status MP4UserData_new(std::unique_ptr<MP4UserData>& userData);

/// For type 'uuid' the first 16 bytes are the extended type. `index` receives the item's place among its
/// type.
MP4Status MP4AddUserData(MP4UserData& userData, MP4Bytes data, uint32_t type, uint32_t* index = nullptr);
[[nodiscard]] uint32_t MP4GetUserDataTypeCount(const MP4UserData& userData);
MP4Status MP4GetIndUserDataType(const MP4UserData& userData, uint32_t typeIndex, uint32_t& type);
MP4Status MP4GetUserDataTypeEntryCount(const MP4UserData& userData, uint32_t type, uint32_t& count);

/// kInvalidMedia for an item that is not raw data, such as a copyright notice read from a file.
MP4Status MP4GetIndUserDataTypeItem(const MP4UserData& userData, MP4Handle& data, uint32_t type,
                                    uint32_t itemIndex);
[[nodiscard]] uint32_t MP4GetUserDataEntryCount(const MP4UserData& userData, const MP4UUID& uuid);
MP4Status MP4GetIndUserDataItem(const MP4UserData& userData, MP4Handle& data, const MP4UUID& uuid,
                                uint32_t itemIndex);

// Track readers: the samples of a track in decoding order, following its edit list. The access units of an
// object descriptor track come out with full ES descriptors in place of their track references.

/// kFileNotFound when the track's data lies in a file that does not exist.
MP4Status MP4TrackReader_create(MP4Track& track, MP4TrackReaderPtr& reader);

/// kEndOfFile, and a size of 0, after the last sample. Without `data` it steps over the sample.
MP4Status MP4TrackReader_getNextAccessUnit(MP4TrackReader& reader, MP4Handle* data, MP4AccessUnit& unit);

/// The same, but leaves `unit.duration` as it is.
MP4Status MP4TrackReader_getNextAccessUnitNoDuration(MP4TrackReader& reader, MP4Handle* data,
                                                     MP4AccessUnit& unit);

/// The next access unit behind an SL packet header; kNotImplemented once options with an SL configuration are
/// set.
MP4Status MP4TrackReader_getNextPacket(MP4TrackReader& reader, MP4Handle& packet);

/// Moves to a sync sample for a time on the track's timeline, in the media time scale, and reports the
/// decoding time that it will be delivered with. Backwards, it is the sync sample from which the picture due
/// at that time can be decoded; forwards, the first one that the media decodes at or after that time.
/// kEndOfFile when no sync sample follows.
MP4Status MP4TrackReader_seek(MP4TrackReader& reader, uint64_t time, MP4Direction direction,
                              int64_t& actualTime);

/// Where MP4TrackReader_seek would arrive; the reader stays where it is.
MP4Status MP4TrackReader_locate(const MP4TrackReader& reader, uint64_t time, MP4Direction direction,
                                int64_t& actualTime);

/// Options for the ES descriptors that the reader of an object descriptor track inserts.
MP4Status MP4TrackReader_setESDescriptorOptions(MP4TrackReader& reader,
                                                const MP4ESDescriptorOptions& options);

/// MP4GetMediaDecoderConfig for the description of the sample last read.
MP4Status MP4TrackReader_getDecoderConfig(MP4TrackReader& reader, MP4Handle& bytes);
