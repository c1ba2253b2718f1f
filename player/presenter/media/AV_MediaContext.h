#pragma once

#include "player/media/ML_MediaObject.h"
#include "player/presenter/texture/AV_Image.h"

#include <memory>
#include <span>
#include <string>

class AV_MediaControl;
class AV_MediaCreator;

/// How the nodes that name one URL reach its media object. Made, shared and counted by a media owner.
///
/// The media may still be opening: wait for getStatus() before starting or fetching, and for getPlayStatus()
/// before reading times. Both are kNotReady meanwhile.
class AV_MediaContext final : public ML_PropertyHolder {
public:
    AV_MediaContext(AV_MediaCreator& owner, ML_MediaHandle media, std::string_view url);

    [[nodiscard]] AV_MediaCreator& getOwner() const { return m_owner; }
    [[nodiscard]] ML_MediaObject& getMediaObject() const { return *m_media; }
    [[nodiscard]] const std::string& getUrl() const { return m_url; }

    /// For the owner. release() returns the count that is left.
    void addRef() { ++m_references; }
    [[nodiscard]] uint32_t release() { return --m_references; }

    /// Disables the control that had the context before, which runs the routes from its "enabled" field.
    void setMediaControl(AV_MediaControl& control);
    void forgetMediaControl(const AV_MediaControl& control);

    /// Muted media are not decoded.
    void setMute(bool mute) { m_muted = mute; }
    [[nodiscard]] bool isMuted() const { return m_muted; }

    /// getLastMediaTime() is what getMediaTime() last gave to anyone, or -1.
    double getMediaTime() { return m_lastMediaTime = m_media->getMediaTime(); }
    [[nodiscard]] double getLastMediaTime() const { return m_lastMediaTime; }

    /// Decodes what is due now. On kOk there is data. kNoData, which muted media give too, and kEndOfStream
    /// are ordinary results.
    OS_Status fetchFrame(UT_DecodedUnit& frame);

    /// Whether any holder of the context has fetched a picture.
    [[nodiscard]] bool hasFetched() const { return m_lastFrame.data != nullptr; }

    /// Describes the picture that was fetched last, with its texels unless it is planar. Gives the failure of
    /// a property, or kDecoderError for data that are too short. The texels are the decoder's, and any holder
    /// of the context may fetch the next picture: copy them, or ask again before each use.
    OS_Status readPicture(AV_Image& picture);

    /// Fills `block` with the sound that is due at `time`; when muted, succeeds without touching it.
    OS_Status decodeAudio(double time, double& timeStamp, std::span<uint8_t> block);

    /// True once each time the media have finished prerolling.
    [[nodiscard]] bool checkPreRolled();

    void play(double start, double stop, float speed, bool preRoll)
    {
        m_media->play(start, stop, speed, preRoll);
    }

    /// A start of play() that goes on from where the media stand.
    static constexpr double kWhereTheyStand = -1;

    /// Plays at the normal speed from `start` to the media's end.
    void playToEnd(double start = kWhereTheyStand)
    {
        constexpr double kOpenEnd = -1;
        m_media->play(start, kOpenEnd, 1.0f, false);
    }
    /// The scene starts its media in the middle of a frame, and shows what is due at the frame's time.
    void start()
    {
        m_media->start();
        m_media->finishPreroll();
    }
    void stop() { m_media->stop(); }
    void restart() { m_media->restart(); }
    bool restartAhead() { return m_media->restartAhead(); }

    OS_Status getStatus() const { return m_media->getStatus(); }
    OS_Status getPlayStatus() const { return m_media->getPlayStatus(); }
    /// What has gone wrong in opening or playing; kOk while nothing has.
    [[nodiscard]] OS_Status getFailure() const
    {
        for (const OS_Status status : {getStatus(), getPlayStatus()})
            if (status != kOk && status != kNotReady)
                return status;
        return kOk;
    }
    [[nodiscard]] OD_StreamType getStreamType() const { return m_media->getStreamType(); }
    [[nodiscard]] double getDuration() const { return m_media->getDuration(); }

    OS_Status getProperty(uint32_t id, void* buffer, uint32_t size, uint32_t* outSize) override;
    OS_Status setProperty(uint32_t id, const void* buffer, uint32_t size) override;

private:
    AV_MediaCreator& m_owner;
    ML_MediaHandle m_media;
    std::string m_url;
    uint32_t m_references = 0;
    AV_MediaControl* m_control = nullptr;
    UT_DecodedUnit m_lastFrame;
    double m_lastMediaTime = -1;
    bool m_muted = false;
    bool m_preRollSeen = false;
};

/// Gives a reference back to the context's owner.
struct AV_MediaReleaser {
    void operator()(AV_MediaContext* context) const;
};

/// A node's reference to a context. Its destroy() resets it.
using AV_ContextHandle = std::unique_ptr<AV_MediaContext, AV_MediaReleaser>;
