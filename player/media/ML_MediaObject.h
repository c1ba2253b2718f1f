#pragma once

#include "general/util/UT_Decoder.h"
#include "lumisto/clock.h"
#include "player/media/ML_Clock.h"
#include "player/media/ML_PropertyHolder.h"
#include "player/media/od/OD_ObjectDescriptor.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

class DL_Session;
class ML_ClockGroups;
class ML_MPEGJHandler;
class ML_MediaObject;
class ML_MediaObjectDebugger;
class ML_MediaSession;
class ML_MediaStream;
class OD_ODSet;
class UT_Properties;
struct DL_HostData;
struct DL_PacketSource;

/// A media object lives as long as somebody holds it, whether or not its parent does.
using ML_MediaHandle = std::shared_ptr<ML_MediaObject>;

/// One presentation, or one part of it: an object descriptor with its streams, on a media session that it
/// may share with its parent or a sibling. One of the streams is primary, and is the one that decode and
/// the stream queries mean.
///
/// Opening always yields an object; what became of it is read with getStatus. An object that failed can
/// still be called: requests do nothing and queries give neutral values. Host thread only.
///
///     ML_MediaHandle root = ML_MediaObject::openURL(url, &properties);
///     while (root->getStatus() == kNotReady)
///         root->step(ML_MediaObject::kOwnClock);
///     root->play(0.0, -1.0, 1.0f, false);
///     root->start();
///     root->step(time);                       // once a frame; steps the children too
///     root->openChild("od:3", video);
///     video->decode(ML_MediaObject::kOwnClock, picture);
class ML_MediaObject final : public ML_PropertyHolder, public std::enable_shared_from_this<ML_MediaObject> {
    /// Keeps the constructor private while std::make_shared can call it.
    struct Key {
        explicit Key() = default;
    };

public:
    /// In place of a time: the object's own media time.
    static constexpr double kOwnClock = -3.0;
    /// The depth and the size of a tree beyond which openChild refuses: a scene may well inline itself, and
    /// do so more than once.
    static constexpr int kMaxDepth = 32;
    static constexpr size_t kMaxTreeSize = 4096;
    /// Whether the tree has kMaxTreeSize objects, so that openChild refuses at any depth.
    [[nodiscard]] bool isTreeFull() const { return *m_treeSize >= kMaxTreeSize; }

    /// Root objects. The properties, which may be null, are copied.
    static ML_MediaHandle openURL(std::string_view url, const UT_Properties* properties);
    static ML_MediaHandle openData(std::string_view name, const DL_HostData& data,
                                   const UT_Properties* properties);
    static ML_MediaHandle openPacketStream(std::string_view url, DL_PacketSource& source,
                                           const UT_Properties* properties);
    /// A root on a clone of the given delivery session.
    static ML_MediaHandle open(const DL_Session& prototype, const UT_Properties* properties);

    ML_MediaObject(Key, ML_MediaObject* parent, std::shared_ptr<const UT_Properties> properties);
    ML_MediaObject(const ML_MediaObject&) = delete;
    ML_MediaObject& operator=(const ML_MediaObject&) = delete;
    ~ML_MediaObject();

    /// Opens "od:" and an object descriptor's number, or any URL relative to this object's. On success the
    /// child may still be opening, or have failed: see its getStatus.
    ///
    /// A child that the object-descriptor stream has opened in advance goes to every asker, and ends with
    /// the last of them. Any other descriptor can be open only once at a time (0x40021). A descriptor that
    /// has not arrived gives 0x4000C, a tree that is full 0x4000A.
    OS_Status openChild(std::string_view url, ML_MediaHandle& child);

    /// Advances the session and the children. A time that is not negative becomes the session's media time;
    /// with any other, the session follows its clock.
    void step(double time);

    /// Sets the range for the next start: a negative start means the current time, a negative end no end.
    /// The speed is 1, or 0 to keep the object from starting. `prerollOnPlay` fills the buffers in advance.
    void play(double start, double end, float speed, bool prerollOnPlay);
    void start();
    /// A child on a session of its own, which its scene starts after the step of its tree, ends its preroll
    /// now when the data are there already, as they are for a local delivery: its clock then begins in this
    /// step and not a step late. A network preroll goes on waiting for its data; nothing else changes.
    void finishPreroll();
    /// A child on its parent's session leaves that session playing.
    void stop();
    /// The next start, wherever it begins, plays the media afresh from their position, as a seek does: the
    /// scene is built there anew instead of going on as the last stop left it.
    void forgetStop();
    /// Starts a started object again from the beginning of its range, or, when it has run past the end of
    /// its range, as far into the range as it has: each loop of a looping media lasts as long as the range.
    void restart();
    /// Begins the next loop now, before the media time has come to the end of the range, so that what is
    /// decoded of it follows on from that end: the clock counts up to the start of the range meanwhile, from
    /// below it. Only while the loop that plays has begun, and on a session of the object's own that can
    /// (ML_MediaSession::canLeadIn); false, with nothing done, otherwise.
    bool restartAhead();
    [[nodiscard]] bool isStarted() const { return m_started; }
    /// Whether the session is not its parent's, which a root's never is.
    [[nodiscard]] bool hasOwnSession() const { return !m_parent || m_parent->m_session != m_session; }

    /// Decodes what is due on the primary stream at the time, or at kOwnClock. kNoData (nothing new) and
    /// kEndOfStream are ordinary results; `decoded` is written only on success.
    OS_Status decode(double time, UT_DecodedUnit& decoded);
    /// No stream but the primary one can be decoded.
    OS_Status decodeOther(double /*time*/, UT_DecodedUnit& /*decoded*/) { return kInternalError; }
    /// Has the primary stream's decoder decode the given bytes as a unit composed at `time`.
    OS_Status decodeBuffer(double decodingTime, double time, std::span<const uint8_t> data,
                           UT_DecodedUnit& decoded);

    /// The object's own properties need a buffer of exactly their size; the others go to the primary
    /// stream's decoder. Prefer the typed get, read and set of ML_PropertyHolder.
    OS_Status getProperty(uint32_t id, void* buffer, uint32_t size, uint32_t* outSize) override;
    OS_Status setProperty(uint32_t id, const void* buffer, uint32_t size) override;

    /// These three are kNotReady while under way, and then kOk or the failure: of opening with every stream
    /// attached, of filling the buffers, and of starting the clock. A stopped object does not play, even on
    /// a session that plays on for others.
    OS_Status getStatus() const;
    OS_Status getPrerollStatus() const;
    OS_Status getPlayStatus() const;

    /// Seconds, as of the last step.
    [[nodiscard]] double getMediaTime() const;
    [[nodiscard]] OD_StreamType getStreamType() const;
    [[nodiscard]] bool isUpstream() const;
    /// Seconds; negative when unknown.
    [[nodiscard]] double getDuration() const;
    /// The range that is being played; -1.0 where there is none.
    [[nodiscard]] double getPlayStart() const;
    [[nodiscard]] double getPlayEnd() const;
    [[nodiscard]] float getPlaySpeed() const;
    /// Whether late data has stopped the streams' clocks.
    [[nodiscard]] bool isFrozen() const;
    /// The shortest time between two pictures seen in this tree so far, at most 0.05 s.
    [[nodiscard]] double getFrameDuration() const;

    /// Lends the session a clock, which it releases when it ends. Nothing happens without a session.
    void setClock(ML_HostClock* clock);
    [[nodiscard]] ML_HostClock* getClock() const;

    /// The tree as it stands, for diagnostics. Each pointer may be null.
    [[nodiscard]] bool isRoot() const { return m_depth == 0; }
    [[nodiscard]] std::span<ML_MediaObject* const> getChildren() const { return m_children; }
    [[nodiscard]] std::span<ML_MediaStream* const> getStreams() const { return m_streams; }
    [[nodiscard]] ML_MediaSession* getSession() const { return m_session.get(); }
    [[nodiscard]] const UT_Properties* getProperties() const { return m_properties.get(); }
    [[nodiscard]] const OD_ObjectDescriptor* getObjectDescriptor() const
    {
        return m_descriptor ? &*m_descriptor : nullptr;
    }

private:
    /// How a child came to be.
    enum class Origin {
        kURL,             ///< Like a root; its descriptor's numbers mean nothing to its parent.
        kRequest,         ///< Somebody asked for its descriptor, and has it to themselves.
        kDescriptorStream ///< Opened in advance, to preroll with its parent.
    };

    static ML_MediaHandle makeRoot(const UT_Properties* properties);
    [[nodiscard]] bool hasRoomForChild() const { return m_depth < kMaxDepth && *m_treeSize < kMaxTreeSize; }
    ML_MediaHandle makeChild(Origin origin);
    void openSession(const DL_Session& prototype);
    void openSession(OS_Status made, const std::unique_ptr<DL_Session>& prototype);
    void joinSession(std::shared_ptr<ML_MediaSession> session);

    OS_Status openChildByURL(std::string_view url, ML_MediaHandle& child);
    OS_Status openChildForOD(const OD_ObjectDescriptor& od, ML_MediaHandle& child);
    ML_MediaHandle makeChildForOD(const OD_ObjectDescriptor& od, Origin origin,
                                  std::shared_ptr<ML_MediaSession> shared);
    bool openChildrenInAdvance();
    [[nodiscard]] ML_MediaObject* findChildByOD(const OD_ObjectDescriptor& od) const;
    [[nodiscard]] std::shared_ptr<ML_MediaSession> findSession(const OD_ObjectDescriptor& od,
                                                               ML_ClockGroups& groups) const;

    void stepTree(double time, uint64_t milliseconds);
    OS_Status createStreams();
    void removeStreams();
    void prerollODStreams();
    OS_Status readODStreams(double time);
    OS_Status readODStream(ML_MediaStream& stream, double time);

    void showOverlay(bool show);

    OS_Status getCreationStatus() const;
    [[nodiscard]] double getOverrun() const;
    [[nodiscard]] uint64_t getBytesReceived() const;

    ML_MediaObject* m_parent; ///< Null for a root, and once the parent has gone.
    int m_depth;
    std::shared_ptr<size_t> m_treeSize;  ///< Counts the living objects that stem from one root.
    std::shared_ptr<ML_HostPace> m_pace; ///< The root's, which only the root sets.
    Origin m_origin = Origin::kURL;
    std::vector<ML_MediaObject*> m_children;
    std::vector<ML_MediaHandle> m_unclaimed; ///< Children opened in advance that nobody has asked for yet.

    std::shared_ptr<const UT_Properties> m_properties;
    std::optional<OD_ObjectDescriptor> m_descriptor;
    std::shared_ptr<OD_ODSet> m_odSet;
    std::shared_ptr<OD_ODSet> m_parentODSet; ///< Kept alive for the decoders that were given it.
    SG_Scene* m_scene = nullptr;             ///< For the decoders of the children.

    std::shared_ptr<ML_MediaSession> m_session;
    std::vector<ML_MediaStream*> m_streams; ///< The session's, until this object removes them.
    ML_MediaStream* m_primary = nullptr;

    std::unique_ptr<ML_MPEGJHandler> m_mpegjHandler;
    std::unique_ptr<ML_MediaObjectDebugger> m_overlay; ///< Null while it is switched off.

    OS_Status m_status = kNotReady; ///< Of making the session and the streams.
    OS_Status m_odReadStatus = kOk; ///< Of reading the object-descriptor streams during a preroll.
    bool m_started = false;
    bool m_stopped = false; ///< Stopped since it was last started.
};
