/*
 * Fills a movie record, either from the top-level atoms of a stream or as a new, empty
 * presentation, and makes the data entries that say where media data lies. Both ways give the
 * movie atom a link back to the record through setMovie(), so the record must stay at one address.
 * Self-contained entries point to the media data atom that the record owns.
 */
#include "general/mp4/src/MP4MovieRecord.h"

namespace {

constexpr uint32_t kNewMovieTimeScale = 600;

/// What a file holds besides these, such as free space or a vendor's atom, is passed over unread.
constexpr uint32_t kKeptTypes[] = {MP4FourCC("moov"), MP4FourCC("mdat")};

} // namespace

MP4Status MP4MovieRecord::read(std::unique_ptr<FileMappingObject> mapping,
                               std::unique_ptr<MP4InputStream> stream)
{
    m_mapping = std::move(mapping);
    m_stream = std::move(stream);
    // One atom is parsed before available() is asked, so an empty stream goes to the parser
    // instead of ending the loop at once.
    do {
        MP4AtomPtr atom;
        MP4_TRY(MP4Atoms_parseOrSkipAtom(*m_stream, kKeptTypes, m_movieAtom != nullptr, atom));
        if (auto movieAtom = MP4_takeAs<MovieAtom>(atom)) {
            // A second movie atom makes the whole read fail, whereas of several media data atoms
            // the first is kept and the others are let go.
            if (m_movieAtom)
                return MP4_FAIL(kBadData);
            m_movieAtom = std::move(movieAtom);
            m_movieAtom->setMovie(*this);
        } else if (!m_mediaData) {
            m_mediaData = MP4_takeAs<MediaDataAtom>(atom);
        }
    } while (m_stream->available() > 0);
    return m_movieAtom ? MP4Status::kOk : MP4_FAIL(kBadData);
}

MP4Status MP4MovieRecord::buildNew(uint32_t initialObjectDescriptorID, const MP4ProfileLevels& levels)
{
    m_movieAtom = std::make_unique<MovieAtom>();
    m_movieAtom->setMovie(*this);

    MovieHeaderAtom& header = m_movieAtom->ensure(m_movieAtom->mvhd);
    header.stampAsNew();
    // Ticks per second: at 600, one and a half seconds are 900 ticks.
    header.timeScale = kNewMovieTimeScale;
    header.nextTrackID = 1;

    auto descriptor = std::make_unique<MP4InitialObjectDescriptor>();
    descriptor->objectDescriptorID = initialObjectDescriptorID;
    descriptor->profileLevels = levels;
    return m_movieAtom->ensure(m_movieAtom->iods).setDescriptor(std::move(descriptor));
}

MediaDataAtom& MP4MovieRecord::mediaData()
{
    if (!m_mediaData)
        m_mediaData = std::make_unique<MediaDataAtom>();
    return *m_mediaData;
}

std::unique_ptr<DataEntryAtom> MP4MovieRecord::createDataEntry(std::optional<MP4Bytes> location,
                                                               std::optional<MP4Bytes> name)
{
    std::unique_ptr<DataEntryAtom> entry;
    // A URN entry needs both strings. A name without a location is ignored, and the entry becomes
    // a self-contained one.
    if (location && name) {
        entry = std::make_unique<DataEntryURNAtom>();
        entry->nameURN.assign(name->begin(), name->end());
    } else {
        entry = std::make_unique<DataEntryURLAtom>();
    }
    if (location) {
        entry->location.assign(location->begin(), location->end());
    } else {
        entry->flags = DataEntryAtom::kSelfContainedFlag;
        entry->mediaData = &mediaData();
    }
    return entry;
}
