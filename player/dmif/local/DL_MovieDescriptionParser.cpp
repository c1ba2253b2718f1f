/*
 * Fills a movie description from XML in a single expat pass. Each expat callback goes through
 * dispatch, which keeps the first failure in m_status and stops the parse. A start tag is
 * interpreted by where it stands, as m_track, m_inIOD and m_objectDescriptor tell, and pushes a
 * Scope; the matching end tag pops it and undoes just that state. Clocks that depend on other
 * tracks are settled by assignClocks after the whole text has been read.
 */
#include "player/dmif/local/DL_MovieDescriptionParser.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_Status.h"
#include "general/os/OS_Text.h"
#include "general/util/UT_Numbers.h"

#include <algorithm>
#include <expat.h>
#include <limits>
#include <memory>

namespace {

// Enforced by addEntry. Tracks and object descriptors are added without it and are not limited.
constexpr size_t kMaxEntries = 8;

/// The number at the start of the text, made of these characters only: it has no sign and no name.
double leadingNumber(std::string_view text, std::string_view characters)
{
    // Reading stops at the first other character: " 25fps" gives 25, and "-5" leaves an empty text
    // and gives 0.
    text = OS_trim(text);
    return OS_parseDouble(text.substr(0, text.find_first_not_of(characters)));
}

} // namespace

/// An absent attribute reads as the empty text, and so as 0.
class DL_MovieDescriptionParser::Attributes {
public:
    explicit Attributes(const XML_Char** namesAndValues) : m_list(namesAndValues) {}

    // The list alternates names and values and ends with a null. The returned view points into
    // expat's memory, which lasts only for the callback, so handlers copy what they keep.
    [[nodiscard]] std::string_view text(std::string_view name) const
    {
        for (const XML_Char** pair = m_list; *pair; pair += 2) {
            if (name == pair[0])
                return pair[1];
        }
        return {};
    }
    [[nodiscard]] uint32_t integer(std::string_view name) const
    {
        // A point ends the number, so "12.7" reads as 12. A value too large for 32 bits becomes
        // the largest one instead of wrapping.
        return UT_saturate<uint32_t>(leadingNumber(text(name), "0123456789"));
    }
    [[nodiscard]] double real(std::string_view name) const
    {
        return leadingNumber(text(name), "0123456789.");
    }

private:
    const XML_Char** m_list;
};

/// Runs a handler on behalf of expat, through which no exception may pass.
template <typename Handler>
void DL_MovieDescriptionParser::dispatch(void* self, Handler handler)
{
    auto& parser = *static_cast<DL_MovieDescriptionParser*>(self);
    // Expat may still deliver a callback after it has been stopped, such as the end tag of an
    // empty element. Ignoring it keeps the first status, and keeps endElement from popping a scope
    // that a failed start tag never pushed.
    if (parser.m_status != kOk)
        return;
    parser.m_status = OS_guarded([&] {
        handler(parser);
        // Hands back the status that addEntry may have set during the handler; returning kOk here
        // would erase it.
        return parser.m_status;
    });
    if (parser.m_status != kOk)
        XML_StopParser(parser.m_parser, XML_FALSE);
}

OS_Status DL_MovieDescriptionParser::parse(std::string_view text)
{
    // XML_Parse takes the length as an int.
    if (text.size() > size_t{std::numeric_limits<int>::max()})
        return kIoError;
    const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> expat(XML_ParserCreate(nullptr),
                                                                             XML_ParserFree);
    if (!expat)
        return kOutOfMemory;

    m_parser = expat.get();
    XML_SetUserData(m_parser, this);
    XML_SetStartElementHandler(m_parser, [](void* self, const XML_Char* name, const XML_Char** attributes) {
        dispatch(self, [=](auto& parser) {
            // Every start tag pushes a scope, even an unknown one, so that the stack stays level
            // with the end tags.
            parser.m_scopes.push_back(parser.startElement(name, Attributes(attributes)));
        });
    });
    XML_SetEndElementHandler(m_parser, [](void* self, const XML_Char*) {
        dispatch(self, [](auto& parser) { parser.endElement(); });
    });
    XML_SetCharacterDataHandler(m_parser, [](void* self, const XML_Char* piece, int length) {
        dispatch(self, [=](auto& parser) {
            // Expat may deliver one run of text in several pieces, hence the append.
            if (parser.m_inURLText)
                parser.m_objectDescriptor->url.append(piece, static_cast<size_t>(length));
        });
    });

    const XML_Status result = XML_Parse(m_parser, text.data(), static_cast<int>(text.size()), XML_TRUE);
    // Checked before the result: stopping the parser makes XML_Parse fail too, and the handler's
    // own status says more than a general parse error.
    OS_TRY(m_status);
    if (result != XML_STATUS_OK) {
        OS_LOG_WARNING(nullptr, "XML parse error: %s at line %d", XML_ErrorString(XML_GetErrorCode(m_parser)),
                       static_cast<int>(XML_GetCurrentLineNumber(m_parser)));
        return kIoError;
    }
    assignClocks();
    return kOk;
}

auto DL_MovieDescriptionParser::startElement(std::string_view name, const Attributes& attributes) -> Scope
{
    // A track and the initial object descriptor cannot both be open, since neither is recognized
    // inside the other. That makes these two tests enough to place an element.
    if (m_track)
        return startTrackElement(name, attributes);
    if (!m_inIOD)
        return startTopLevelElement(name, attributes);

    if (name == "ESDescriptor")
        addEntry(m_description.iod.esIds, attributes.integer("id"));
    else if (name == "IPMPDescriptorID")
        addEntry(m_description.iod.ipmpIds, attributes.integer("id"));
    return Scope::kNone;
}

auto DL_MovieDescriptionParser::startTopLevelElement(std::string_view name, const Attributes& attributes)
    -> Scope
{
    // Opens no scope, and nothing checks that the other elements stand inside it. A track outside
    // a timeline is also accepted; it merely has no timeline clock.
    if (name == "mp4movie") {
        readMovie(attributes);
    } else if (name == "initialobjectdescriptor") {
        m_inIOD = true;
        m_description.iod.id = attributes.integer("id");
        return Scope::kIOD;
    } else if (name == "timeline") {
        // 0 means that the timeline has no track yet, while an empty optional means that no
        // timeline is open.
        m_timelineClock = 0;
        return Scope::kTimeline;
    } else if (name == "track") {
        startTrack(attributes);
        return Scope::kTrack;
    }
    return Scope::kNone;
}

auto DL_MovieDescriptionParser::startTrackElement(std::string_view name, const Attributes& attributes)
    -> Scope
{
    const uint32_t id = attributes.integer("id");
    if (name == "media") {
        m_track->mediaType = attributes.text("type");
        m_track->mediaFile = attributes.text("src");
    } else if (name == "IPMPDescriptor") {
        addEntry(m_track->ipmpDescriptors,
                 {id, attributes.integer("type"), std::string(attributes.text("data"))});
    } else if (name == "IPMPDescriptorID" && m_track->mediaType != "odsm") {
        addEntry(m_track->ipmpIds, id);
    } else if (!m_objectDescriptor) {
        if (name == "ObjectDescriptor") {
            // The pointer into the vector stays valid because no other object descriptor can start
            // until this one ends.
            m_objectDescriptor = &m_track->objectDescriptors.emplace_back();
            m_objectDescriptor->id = id;
            return Scope::kObjectDescriptor;
        }
    } else if (name == "ESDescriptor") {
        addEntry(m_objectDescriptor->esIds, id);
    } else if (name == "IPMPDescriptorID") {
        addEntry(m_objectDescriptor->ipmpIds, id);
    } else if (name == "URL" && !m_inURLText) {
        // The URL is either the location attribute or the element's text. Without a location,
        // character data is collected until the end tag.
        m_objectDescriptor->url = attributes.text("location");
        m_inURLText = m_objectDescriptor->url.empty();
        return m_inURLText ? Scope::kURLText : Scope::kNone;
    }
    return Scope::kNone;
}

void DL_MovieDescriptionParser::endElement()
{
    // Expat reports only matching tags, so the stack is not empty here and its top belongs to the
    // element that ends.
    switch (m_scopes.back()) {
    case Scope::kNone: break;
    case Scope::kIOD: m_inIOD = false; break;
    case Scope::kTimeline: m_timelineClock.reset(); break;
    case Scope::kTrack: m_track = nullptr; break;
    case Scope::kObjectDescriptor: m_objectDescriptor = nullptr; break;
    case Scope::kURLText:
        // Trimmed only now, when all pieces are in, so that blanks between pieces are kept.
        m_objectDescriptor->url = std::string(OS_trim(m_objectDescriptor->url));
        m_inURLText = false;
        break;
    }
    m_scopes.pop_back();
}

void DL_MovieDescriptionParser::readMovie(const Attributes& attributes)
{
    const std::string_view clocks = attributes.text("ocrDefaults");
    // Only "mp4" shares clocks; an absent or unknown value warns and behaves like "simple".
    m_shareClocks = OS_equalsIgnoreCase(clocks, "mp4");
    if (clocks.empty())
        OS_LOG_WARNING(nullptr, "mp4movie element has no ocrDefaults, using 'simple' by default");
    else if (!m_shareClocks && !OS_equalsIgnoreCase(clocks, "simple"))
        OS_LOG_WARNING(nullptr, "mp4movie element has invalid ocrDefaults");

    // Without a usable timescale both defaults stay. With a timescale but no duration, only the
    // duration keeps its default. A duration of 4000 at 1000 gives 4.0 seconds.
    const uint32_t timeScale = attributes.integer("timescale");
    if (timeScale != 0 && !attributes.text("duration").empty())
        m_description.duration = attributes.real("duration") / attributes.real("timescale");
    else
        OS_LOG_WARNING(nullptr, "mp4movie element has no duration, using %f by default",
                       m_description.duration);

    if (timeScale != 0)
        m_description.timeScale = timeScale;
    else
        OS_LOG_WARNING(nullptr, "mp4movie element has no timescale, using %f by default",
                       static_cast<double>(m_description.timeScale));
}

void DL_MovieDescriptionParser::startTrack(const Attributes& attributes)
{
    // Valid until the end tag: a track inside a track is not recognized, so the vector cannot grow
    // meanwhile.
    m_track = &m_description.tracks.emplace_back();
    m_track->id = attributes.integer("id");
    m_track->duration = attributes.integer("duration");
    m_track->offset = attributes.integer("offset");
    m_track->dependsOn = attributes.integer("dependsOn");

    const bool namesClock = !attributes.text("ocrDependsOn").empty();
    if (!m_timelineClock) {
        // With no clock named, clockTrack stays absent, which is how assignClocks knows the tracks
        // it has to settle.
        if (namesClock)
            m_track->clockTrack = attributes.integer("ocrDependsOn");
        return;
    }

    if (namesClock)
        OS_LOG_WARNING(nullptr, "ignoring deprecated ocrDependsOn attribute for track %u", m_track->id);
    // The first track of a timeline gets 0 and then becomes the clock of the rest: IDs 1, 2 and 3
    // get the clocks 0, 1 and 1.
    m_track->clockTrack = m_timelineClock;
    if (m_timelineClock == 0U)
        m_timelineClock = m_track->id;
}

template <typename Entry>
void DL_MovieDescriptionParser::addEntry(std::vector<Entry>& list, Entry entry)
{
    // The ninth entry is dropped and sets m_status, on which dispatch ends the parse.
    if (list.size() < kMaxEntries)
        list.push_back(std::move(entry));
    else
        m_status = kIoError;
}

/// Settles the clock of each track that names none.
void DL_MovieDescriptionParser::assignClocks()
{
    auto& tracks = m_description.tracks;
    if (!m_shareClocks) {
        for (Track& track : tracks)
            track.clockTrack = track.clockTrack.value_or(0);
        return;
    }

    // The first track follows the first that names a clock, and every other one follows the first track.
    const auto clockOf = [](const Track& track) {
        // Gives the clock that a track follows, or the track's own ID if it runs on its own, so
        // followers point at the source and not at another follower.
        return track.clockTrack.value_or(0) != 0 ? *track.clockTrack : track.id;
    };
    // If track 2 of 1, 2 and 3 names clock 5, track 1 takes 5 from it, and track 3 then takes 5
    // from track 1. If none names a clock, track 1 falls back on itself and the others follow 1.
    auto leader =
        std::ranges::find_if(tracks, [](const Track& track) { return track.clockTrack.has_value(); });
    for (Track& track : tracks) {
        if (!track.clockTrack)
            track.clockTrack = clockOf(leader != tracks.end() ? *leader : track);
        // A track that would follow itself is recorded as having no clock track.
        if (track.clockTrack == track.id)
            track.clockTrack = 0;
        // Set after the first round, when the first track's clock is final.
        leader = tracks.begin();
    }
}
