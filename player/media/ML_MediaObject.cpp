/*
 * Builds a tree of media objects on top of delivery sessions. A child joins an existing session if
 * its streams follow a clock that runs there, and otherwise opens its own. step() goes down the
 * tree from the object it is called on: it advances the sessions, reads object descriptors during
 * the preroll, and creates the streams once a session is open. decode() reads the descriptors that
 * are due and then gives a unit of the primary stream. Children are kept alive by handles, while a
 * parent lists them by plain pointer, so constructor and destructor keep both directions in step.
 */
#include "player/media/ML_MediaObject.h"

#include "general/os/OS_Clock.h"
#include "general/os/OS_Config.h"
#include "general/os/OS_Debug.h"
#include "general/os/OS_Text.h"
#include "general/util/UT_Properties.h"
#include "general/util/UT_URL.h"
#include "player/dmif/DL_SessionFactory.h"
#include "player/media/ML_ClockGroups.h"
#include "player/media/ML_MPEGJHandler.h"
#include "player/media/ML_MediaSession.h"
#include "player/media/ML_StreamChooser.h"
#include "player/media/od/OD_Dump.h"
#include "player/media/od/OD_ODDecoder.h"
#include "player/media/od/OD_ODSet.h"
#include "player/media/overlay/ML_MediaObjectDebugger.h"

#include <algorithm>
#include <tuple>

namespace {

constexpr std::string_view kODScheme = "od:";
/// Seconds; what the sums of times that give a media time leave over.
constexpr double kNegligibleOverrun = 1e-6;

/// Answers a getProperty for one of the media object's own properties, given its value if there is one.
template <ML_Property id>
OS_Status answer(std::optional<ML_StoredProperty<id>> value, void* buffer, uint32_t size, uint32_t* outSize)
{
    // Checked before the value, so a wrong size is reported even when the property is not
    // available.
    if (size != kPropertySize<ML_StoredProperty<id>>)
        return kBadPropertyLength;
    return value ? UT_PropertyReply(buffer, size, outSize).give<ML_StoredProperty<id>>(*value)
                 : kPropertyNotAvailable;
}

template <typename T>
OS_Status accept(const void* buffer, uint32_t size, T& value)
{
    if (size != kPropertySize<T>)
        return kBadPropertyLength;
    return UT_readProperty({static_cast<const std::byte*>(buffer), size}, value);
}

} // namespace

ML_MediaHandle ML_MediaObject::openURL(std::string_view url, const UT_Properties* properties)
{
    ML_MediaHandle root = makeRoot(properties);
    std::unique_ptr<DL_Session> prototype;
    // A factory failure becomes the root's status. The caller gets an object either way and has to
    // ask getStatus().
    root->openSession(DL_CreateSessionForURL(url, prototype), prototype);
    return root;
}

ML_MediaHandle ML_MediaObject::openData(std::string_view name, const DL_HostData& data,
                                        const UT_Properties* properties)
{
    ML_MediaHandle root = makeRoot(properties);
    std::unique_ptr<DL_Session> prototype;
    root->openSession(DL_CreateSessionForData(name, data, prototype), prototype);
    return root;
}

ML_MediaHandle ML_MediaObject::openPacketStream(std::string_view url, DL_PacketSource& source,
                                                const UT_Properties* properties)
{
    ML_MediaHandle root = makeRoot(properties);
    std::unique_ptr<DL_Session> prototype;
    root->openSession(DL_CreatePacketStreamSession(url, source, prototype), prototype);
    return root;
}

ML_MediaHandle ML_MediaObject::open(const DL_Session& prototype, const UT_Properties* properties)
{
    ML_MediaHandle root = makeRoot(properties);
    root->openSession(prototype);
    return root;
}

// The tree size and the pace are shared by pointer, so a change made through one object is seen by
// the whole tree. The handler borrows *m_odSet, which therefore has to be there first.
ML_MediaObject::ML_MediaObject(Key, ML_MediaObject* parent, std::shared_ptr<const UT_Properties> properties)
    : m_parent(parent),
      m_depth(parent ? parent->m_depth + 1 : 0),
      m_treeSize(parent ? parent->m_treeSize : std::make_shared<size_t>(0)),
      m_pace(parent ? parent->m_pace : std::make_shared<ML_HostPace>()),
      m_properties(std::move(properties)),
      m_odSet(std::make_shared<OD_ODSet>()),
      m_parentODSet(parent ? parent->m_odSet : nullptr),
      m_mpegjHandler(std::make_unique<ML_MPEGJHandler>(*this, *m_odSet))
{
    m_mpegjHandler->attach();
    if (m_parent)
        m_parent->m_children.push_back(this);
    ++*m_treeSize;
}

ML_MediaObject::~ML_MediaObject()
{
    // The handler and m_unclaimed hold handles to children. Releasing them first lets children
    // that nobody else holds take themselves off m_children, so the loop below meets just those
    // that live on.
    m_mpegjHandler.reset();
    m_unclaimed.clear();
    for (ML_MediaObject* child : m_children) {
        if (child->m_origin != Origin::kDescriptorStream)
            OS_LOG_ERROR(nullptr, "MediaObject closed with child still open");
        // Without this, the child's destructor would reach into a parent that is gone.
        child->m_parent = nullptr;
    }
    removeStreams();
    if (m_parent)
        std::erase(m_parent->m_children, this);
    --*m_treeSize;
}

ML_MediaHandle ML_MediaObject::makeRoot(const UT_Properties* properties)
{
    return std::make_shared<ML_MediaObject>(
        Key(), nullptr, properties ? std::make_shared<UT_Properties>(*properties) : nullptr);
}

ML_MediaHandle ML_MediaObject::makeChild(Origin origin)
{
    ML_MediaHandle child = std::make_shared<ML_MediaObject>(Key(), this, m_properties);
    child->m_origin = origin;
    return child;
}

/// A local presentation is open, with its streams attached, when this returns.
void ML_MediaObject::openSession(const DL_Session& prototype)
{
    m_session = std::make_shared<ML_MediaSession>(prototype, m_properties);
    // The root writes the pace in stepTree(); sessions opened further down follow it.
    if (!isRoot())
        m_session->followPace(m_pace);
    step(kOwnClock);
}

/// Goes on from the outcome of the session factory.
void ML_MediaObject::openSession(OS_Status made, const std::unique_ptr<DL_Session>& prototype)
{
    if (made == kOk)
        openSession(*prototype);
    else
        m_status = made;
}

void ML_MediaObject::joinSession(std::shared_ptr<ML_MediaSession> session)
{
    m_session = std::move(session);
    // When the session is still opening, stepTree() creates the streams later.
    if (!m_session->isOpen())
        return;
    m_status = createStreams();
    if (m_status != kOk)
        m_session.reset(); // An object without streams has no business steering the others.
}

OS_Status ML_MediaObject::openChild(std::string_view url, ML_MediaHandle& child)
{
    if (!OS_startsWithIgnoreCase(url, kODScheme))
        return openChildByURL(url, child);

    // For "od:12" this looks up descriptor 12 in this object's own set. A descriptor that carries
    // a URL leads to the presentation there instead of to streams of this one.
    const OD_ObjectDescriptor* od =
        m_odSet->findOD(static_cast<uint32_t>(OS_parseInteger(url.substr(kODScheme.size()))));
    if (!od)
        return kODNotFound;
    return od->getURL() && !od->getURL()->empty() ? openChildByURL(*od->getURL(), child)
                                                  : openChildForOD(*od, child);
}

OS_Status ML_MediaObject::openChildByURL(std::string_view url, ML_MediaHandle& child)
{
    if (!m_session)
        return kMediaObjectNotOpen;
    if (!hasRoomForChild())
        return kMaxSessionDepth;
    const std::string resolved = UT_resolveURL(url, m_session->getURL());
    ML_MediaHandle made = makeChild(Origin::kURL);
    std::unique_ptr<DL_Session> prototype;
    // A failure to make the session shows in the child's status, so the kOk below says no more
    // than that a child exists.
    made->openSession(DL_CreateSessionForURL(resolved, prototype), prototype);
    child = std::move(made);
    return kOk;
}

OS_Status ML_MediaObject::openChildForOD(const OD_ObjectDescriptor& od, ML_MediaHandle& child)
{
    if (ML_MediaObject* existing = findChildByOD(od)) {
        // A descriptor has one child at a time. One that was opened on request is refused to a
        // second asker; one made in advance may be handed out again.
        if (existing->m_origin != Origin::kDescriptorStream)
            return kMediaObjectAlreadyOpen;
        // From now on the askers keep it alive, so that whoever comes after them gets fresh streams.
        child = existing->shared_from_this();
        std::erase(m_unclaimed, child);
        return kOk;
    }
    if (!hasRoomForChild())
        return kMaxSessionDepth;
    ML_ClockGroups groups(getObjectDescriptor(), *m_odSet);
    child = makeChildForOD(od, Origin::kRequest, findSession(od, groups));
    return kOk;
}

ML_MediaHandle ML_MediaObject::makeChildForOD(const OD_ObjectDescriptor& od, Origin origin,
                                              std::shared_ptr<ML_MediaSession> shared)
{
    ML_MediaHandle child = makeChild(origin);
    // The child gets its own copy, because the original can leave the descriptor set while the
    // child lives.
    od.copyTo(child->m_descriptor.emplace());
    // Without a shared session, the prototype of this object's session is used to open the same
    // presentation once more on a separate clock.
    if (shared)
        child->joinSession(std::move(shared));
    else
        child->openSession(*m_session->getPrototype());
    return child;
}

/// Streams on this object's own session have to be attached before it plays, which is long before the
/// scene asks for them. Tells whether any child was made.
bool ML_MediaObject::openChildrenInAdvance()
{
    const size_t before = m_unclaimed.size();
    ML_ClockGroups groups(getObjectDescriptor(), *m_odSet);
    for (size_t index = 0; index < m_odSet->getODCount() && hasRoomForChild(); ++index) {
        const OD_ObjectDescriptor& od = *m_odSet->getOD(index);
        // Descriptors on another clock are left until somebody asks, as each might need a session
        // of its own. m_unclaimed holds the handle that keeps such an early child alive until
        // openChildForOD() gives it out.
        if (od.getESDCount() > 0 && !findChildByOD(od) && findSession(od, groups) == m_session)
            m_unclaimed.push_back(makeChildForOD(od, Origin::kDescriptorStream, m_session));
    }
    return m_unclaimed.size() > before;
}

ML_MediaObject* ML_MediaObject::findChildByOD(const OD_ObjectDescriptor& od) const
{
    // Children opened by URL are passed over before their descriptor is read: it may not be there
    // yet, and its ID belongs to another presentation.
    const auto found = std::ranges::find_if(m_children, [&](const ML_MediaObject* child) {
        return child->m_origin != Origin::kURL
               && child->m_descriptor->objectDescriptorID == od.objectDescriptorID;
    });
    return found == m_children.end() ? nullptr : *found;
}

/// The session on which the descriptor's clock already runs; null when it needs one of its own.
std::shared_ptr<ML_MediaSession> ML_MediaObject::findSession(const OD_ObjectDescriptor& od,
                                                             ML_ClockGroups& groups) const
{
    // With all streams on one session, the clocks need not be compared.
    if (m_session->carriesAllStreams())
        return m_session;
    const ML_ClockGroups::Group group = groups.find(od);
    if (!group)
        return nullptr;
    // Looks for a sibling on the same clock first, so that objects of one group end up on one
    // session; this object's own session is tried last.
    for (const ML_MediaObject* child : m_children) {
        if (child->m_origin != Origin::kURL && child->m_session && groups.find(*child->m_descriptor) == group)
            return child->m_session;
    }
    return groups.find(*m_descriptor) == group ? m_session : nullptr;
}

void ML_MediaObject::step(double time)
{
    // The wall clock is read once, so that the whole tree steps at the same instant.
    stepTree(time, OS_getMilliseconds());
}

void ML_MediaObject::stepTree(double time, uint64_t milliseconds)
{
    if (m_session) {
        // Before, so that this very step can end the preroll; after, for a preroll that it began.
        prerollODStreams();
        m_session->setTime(time, milliseconds);
        if (isRoot()) {
            // Written before the children are stepped below, because their sessions go by it. It
            // is empty when neither this call nor a host clock gives a time.
            const bool hostGivesTime = time >= 0.0 || m_session->getHostClock();
            *m_pace = hostGivesTime ? ML_HostPace(m_session->getClockTime()) : std::nullopt;
        }
        prerollODStreams();
        // Comes after setTime(), so that a session found open in this step gets its streams in the
        // same step.
        if (m_status == kNotReady && m_session->isOpen())
            m_status = createStreams();
    }
    for (ML_MediaObject* child : m_children)
        child->stepTree(kOwnClock, milliseconds);
    if (m_overlay)
        m_overlay->update(milliseconds);
}

OS_Status ML_MediaObject::createStreams()
{
    if (isRoot() && OS_getConfigFlag("media.debugger", false))
        showOverlay(true);
    // A child made for a descriptor already has its copy; a root or a child opened by URL takes
    // the initial one from the session. It is stored only after parsing succeeds, so a failure
    // leaves m_descriptor empty.
    if (!m_descriptor) {
        OD_ObjectDescriptor initial;
        OS_TRY(OD_ODDecoder::parseObjectDescriptor(m_session->getIOD(), initial));
        m_descriptor = std::move(initial);
    }

    ML_DecoderContext context{m_parent ? m_parent->m_scene : nullptr, m_parentODSet.get(), {}};
    if (m_parent && m_origin == Origin::kURL)
        context.url = m_session->getURL();
    ML_StreamChooser chooser(*m_session, context, m_streams);
    // The chooser fills m_streams as it goes, so a failure has to take away those chosen before
    // it.
    if (const OS_Status status = chooser.choose(*m_descriptor); status != kOk) {
        removeStreams();
        return status;
    }
    m_primary = chooser.getPrimary();
    for (ML_MediaStream* stream : m_streams)
        m_session->setupStream(*stream);
    return kOk;
}

void ML_MediaObject::removeStreams()
{
    // Cleared first because it points to one of the streams removed below. Without streams the
    // loop does not touch m_session, which may be null.
    m_primary = nullptr;
    for (ML_MediaStream* stream : m_streams)
        m_session->removeStream(*stream);
    m_streams.clear();
}

/// Reads on after a failure, because everybody on the session waits until these streams have answered.
void ML_MediaObject::prerollODStreams()
{
    if (!m_session->isPrerolling())
        return;
    const OS_Status status = readODStreams(getMediaTime());
    // The first failure is kept, and from then on getPrerollStatus() and getPlayStatus() report
    // it.
    if (m_odReadStatus == kOk)
        m_odReadStatus = status;
}

OS_Status ML_MediaObject::readODStreams(double time)
{
    for (ML_MediaStream* stream : m_streams) {
        if (stream->getStreamType() == OD_StreamType::kObjectDescriptor)
            OS_TRY(readODStream(*stream, time));
    }
    return kOk;
}

OS_Status ML_MediaObject::readODStream(ML_MediaStream& stream, double time)
{
    UT_DecodedUnit decoded;
    OS_Status status = kOk;
    // Takes all units due by this time; running out of data or reaching the end is the normal way
    // out, and is turned into kOk below.
    while ((status = stream.decode(time, decoded)) == kOk) {
        static_cast<const OD_ODCommandList*>(decoded.data)->execute(*m_odSet);
        OD_Dump::trace(*m_odSet);
        // The new children have added streams to a session whose preroll must wait for them too,
        // so it begins again.
        if (openChildrenInAdvance())
            m_session->restartPreroll();
    }
    if (status == kNoData || status == kEndOfStream)
        return kOk;
    OS_LOG_WARNING(nullptr, "Failed to read from OD stream");
    return status;
}

void ML_MediaObject::play(double start, double end, float speed, bool prerollOnPlay)
{
    if (m_session)
        m_session->play(start, end, speed, prerollOnPlay);
}

void ML_MediaObject::start()
{
    // Repeated calls change nothing until stop() clears the flag.
    if (m_started || !m_session)
        return;
    m_started = true;
    m_stopped = false;
    m_session->start();
}

void ML_MediaObject::finishPreroll()
{
    // Leaves the root and objects that play on somebody else's session alone, since ending the
    // preroll would affect all who share it.
    if (isRoot() || !hasOwnSession() || !m_session->isPrerolling())
        return;
    // As a step does: the descriptors that arrive during the preroll are part of it.
    prerollODStreams();
    m_session->finishPreroll();
    prerollODStreams();
}

void ML_MediaObject::stop()
{
    if (!m_started)
        return;
    m_started = false;
    // Makes getPlayStatus() answer kNotReady for this object, even though a shared session runs on
    // for the others.
    m_stopped = true;
    if (hasOwnSession())
        m_session->stop();
}

void ML_MediaObject::forgetStop()
{
    if (m_session)
        m_session->forgetStop();
}

void ML_MediaObject::restart()
{
    if (m_started)
        m_session->restart(getOverrun());
}

bool ML_MediaObject::restartAhead()
{
    const double start = std::max(getPlayStart(), 0.0);
    const double end = getPlayEnd() >= 0.0 ? getPlayEnd() : getDuration();
    const double time = getMediaTime();
    if (!m_started || !hasOwnSession() || !m_session->canLeadIn() || !(end > start) || time < start
        || time > end)
        return false;
    // Zero or negative here, the opposite of an overrun: in a range from 0 to 10 at time 9.5 it is
    // -0.5, half a second still to play.
    m_session->restart(time - end);
    return true;
}

/// How far the media time has gone past the end of the range: the end of a stream shows only at the step
/// after its last unit. Zero when the end is unknown, or when a whole range has gone by since.
double ML_MediaObject::getOverrun() const
{
    // With a range from 0 to 10, time 10.04 gives 0.04. Time 25 gives zero, because 15 is more
    // than the range's length of 10. An unknown end of -1 also gives zero, as it is not past the
    // start.
    const double start = std::max(getPlayStart(), 0.0);
    const double end = getPlayEnd() >= 0.0 ? getPlayEnd() : getDuration();
    const double overrun = getMediaTime() - end;
    return end > start && overrun > kNegligibleOverrun && overrun < end - start ? overrun : 0.0;
}

OS_Status ML_MediaObject::decode(double time, UT_DecodedUnit& decoded)
{
    if (!m_primary)
        return getStatus();
    if (time == kOwnClock)
        time = getMediaTime();
    std::ignore = readODStreams(time); // The scene plays on without the descriptors that were lost.
    m_mpegjHandler->step(time);

    const ML_MediaDecodingBuffer& buffer = m_primary->getBuffer();
    // The buffer's counters run on, so the differences around the decode call tell what this one
    // call used up.
    const uint32_t before = buffer.getDeliveredCount();
    const uint32_t passedBefore = buffer.getPassedOverCount();
    const OS_Status status = m_primary->decode(time, decoded);
    const uint32_t taken = buffer.getDeliveredCount() - before;

    const char* name = m_primary->getDecoder().getName();
    const int esId = m_primary->getESD().ES_ID;
    // The units that the decoder took beyond the one it gives, and those that the buffer passed over as
    // late, which it never got. A decoder that holds back a picture for its B-frames, or a sound read ahead
    // to its end, takes more than one unit in a normal play: a trace, not a warning.
    const uint32_t skipped =
        (status == kOk && taken > 1 ? taken - 1 : 0) + buffer.getPassedOverCount() - passedBefore;
    // A call that takes three units to give one while the buffer passes over two counts 2 + 2 = 4
    // skipped.
    if (skipped > 0)
        OS_LOG_TRACE(nullptr, "Buffer skip at %f (decoder %s ES %d skipped %u frames)", time, name, esId,
                     skipped);
    switch (status) {
    case kOk: break;
    case kNoData:
        // Past the end of the play range no more data is due, so an empty buffer there means the
        // end and not a shortage.
        if (taken == 0 && getPlayEnd() >= 0.0 && getPlayEnd() <= time)
            return kEndOfStream;
        // The units that a decoder takes before its first output are no underflow, hence the check
        // that some were delivered earlier.
        if (taken > 0 && before > 0)
            OS_LOG_WARNING(nullptr, "Buffer underflow at %f (decoder %s ES %d read %u frames)", time, name,
                           esId, taken);
        break;
    case kEndOfStream: break;
    default: OS_LOG_WARNING(nullptr, "Decoder failure at %f (decoder %s ES %d)", time, name, esId);
    }
    return status;
}

OS_Status ML_MediaObject::decodeBuffer(double decodingTime, double time, std::span<const uint8_t> data,
                                       UT_DecodedUnit& decoded)
{
    if (!m_primary)
        return getStatus();
    // The data goes straight to the decoder, past the stream's buffer and its counters.
    ML_MediaDecoder& decoder = m_primary->getDecoder();
    const OS_Status status =
        decoder.decodeBuffer(decodingTime == kOwnClock ? getMediaTime() : decodingTime, time, data, decoded);
    if (status != kOk)
        OS_LOG_WARNING(nullptr, "Decoder failure (decoder %s ES %d)", decoder.getName(),
                       m_primary->getESD().ES_ID);
    return status;
}

OS_Status ML_MediaObject::getProperty(uint32_t id, void* buffer, uint32_t size, uint32_t* outSize)
{
    switch (id) {
    case kPropertyScene: return answer<kPropertyScene>(m_scene, buffer, size, outSize);
    case kPropertyBytesReceived:
        return answer<kPropertyBytesReceived>(getBytesReceived(), buffer, size, outSize);
    case kPropertyVideoSize:
        return answer<kPropertyVideoSize>(m_session ? m_session->detectVideoSize() : std::nullopt, buffer,
                                          size, outSize);
    case kPropertyNeedsAllChannels:
        return answer<kPropertyNeedsAllChannels>(
            m_session ? std::optional<uint16_t>(m_session->needsAllChannels()) : std::nullopt, buffer, size,
            outSize);
    case kPropertyStatisticsOverlay:
        return answer<kPropertyStatisticsOverlay>(m_overlay != nullptr, buffer, size, outSize);
    default:
        // Other properties belong to the decoder of the primary stream, so they are available only
        // after the streams exist.
        return m_primary ? m_primary->getDecoder().getProperty(id, buffer, size, outSize)
                         : kPropertyNotAvailable;
    }
}

OS_Status ML_MediaObject::setProperty(uint32_t id, const void* buffer, uint32_t size)
{
    // Children read their parent's scene when they create their streams, so it has to be set
    // before that to reach their decoders.
    if (id == kPropertyScene)
        return accept(buffer, size, m_scene);
    if (id == kPropertyStatisticsOverlay) {
        ML_StoredProperty<kPropertyStatisticsOverlay> show = 0;
        OS_TRY(accept(buffer, size, show));
        showOverlay(show != 0);
        return kOk;
    }
    return m_primary ? m_primary->getDecoder().setProperty(id, buffer, size) : kPropertyNotAvailable;
}

void ML_MediaObject::showOverlay(bool show)
{
    if (!show)
        m_overlay.reset();
    else if (!m_overlay)
        m_overlay = std::make_unique<ML_MediaObjectDebugger>(*this);
}

uint64_t ML_MediaObject::getBytesReceived() const
{
    uint64_t bytes = 0;
    for (const ML_MediaStream* stream : m_streams) {
        if (!stream->getChannel().isAttached())
            continue;
        const DL_ChannelStatistics statistics = stream->getChannel().getStatistics();
        // A negative transport count falls back to the access units: -1 and 5000 add 5000. If both
        // are negative, the channel adds nothing.
        const int64_t received =
            statistics.transportBytes >= 0 ? statistics.transportBytes : statistics.accessUnitBytes;
        bytes += static_cast<uint64_t>(std::max<int64_t>(received, 0));
    }
    for (const ML_MediaObject* child : m_children)
        bytes += child->getBytesReceived();
    return bytes;
}

/// kOk once the streams exist; until then kNotReady, or the reason why they never will.
OS_Status ML_MediaObject::getCreationStatus() const
{
    // While the streams are missing, a session that failed to open gives the reason; once it is
    // open, kNotReady stands until createStreams() has run.
    if (m_status == kNotReady && m_session)
        OS_TRY(m_session->getOpenStatus());
    return m_status;
}

OS_Status ML_MediaObject::getStatus() const
{
    OS_TRY(getCreationStatus());
    // The first stream that is not kOk decides, so one failed stream outweighs those that work.
    for (const ML_MediaStream* stream : m_streams)
        OS_TRY(stream->getStatus());
    return kOk;
}

OS_Status ML_MediaObject::getPrerollStatus() const
{
    OS_TRY(getCreationStatus());
    OS_TRY(m_odReadStatus);
    // A kOk creation status comes from createStreams(), which works on the session, so m_session
    // is set here.
    return m_session->getStatus();
}

OS_Status ML_MediaObject::getPlayStatus() const
{
    OS_TRY(getCreationStatus());
    OS_TRY(m_odReadStatus);
    // A stopped child has left the session to the others who play on it.
    if (m_stopped)
        return kNotReady;
    return m_session->getClockStatus();
}

double ML_MediaObject::getMediaTime() const
{
    // Measured at the session's last step and not at the present moment, so repeated calls between
    // two steps use the same instant.
    return m_primary ? m_primary->getTime(m_session->getLastStep()) : 0.0;
}

OD_StreamType ML_MediaObject::getStreamType() const
{
    return m_primary ? m_primary->getStreamType() : OD_StreamType::kUnknown;
}

bool ML_MediaObject::isUpstream() const
{
    return m_primary && m_primary->getESD().decoderConfig.upStream;
}

double ML_MediaObject::getDuration() const
{
    return m_primary ? m_primary->getDuration() : -1.0;
}

double ML_MediaObject::getPlayStart() const
{
    return m_session ? m_session->getPlayStart() : -1.0;
}

double ML_MediaObject::getPlayEnd() const
{
    return m_session ? m_session->getPlayEnd() : -1.0;
}

float ML_MediaObject::getPlaySpeed() const
{
    return ML_MediaSession::getPlaySpeed();
}

bool ML_MediaObject::isFrozen() const
{
    return m_session && m_session->isFrozen();
}

double ML_MediaObject::getFrameDuration() const
{
    // A visual object answers from its own buffer. Others take the shortest of their children, so
    // 0.04 and 0.02 give 0.02, and with no children the upper limit stands.
    if (getStreamType() == OD_StreamType::kVisual)
        return m_primary->getBuffer().getFrameDuration();
    double shortest = ML_MediaDecodingBuffer::kLongestFrameDuration;
    for (const ML_MediaObject* child : m_children)
        shortest = std::min(shortest, child->getFrameDuration());
    return shortest;
}

void ML_MediaObject::setClock(ML_HostClock* clock)
{
    // The clock is kept by the session, so objects on one session share it; without a session the
    // call has no effect.
    if (m_session)
        m_session->setHostClock(clock);
}

ML_HostClock* ML_MediaObject::getClock() const
{
    return m_session ? m_session->getHostClock() : nullptr;
}
