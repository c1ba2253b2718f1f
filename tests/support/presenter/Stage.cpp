/*
 * Runs a scene directly on the media and scene classes, with back-ends that record what it asks of
 * them. Both constructors end in open(), which plays the file, builds the scene and draws time 0;
 * from then on at() sets the time, steps the media, renders and returns the picture. The media's
 * clock reads m_time, so time stands still between calls. The input methods only pass an event on,
 * and the caller draws afterwards with at() or redraw().
 */
#include "tests/support/presenter/Stage.h"

#include "codec/Common/bifs/BI_Decoders.h"
#include "general/os/OS_Library.h"
#include "general/os/OS_Paths.h"
#include "general/scenegraph/commands/SG_Frame.h"

#include <chrono>
#include <thread>

namespace {

void require(OS_Status status)
{
    if (status != kOk)
        throw std::runtime_error(OS_getErrorString(status));
}

// Registration outlasts a Stage, so later ones in the same process find the decoders there and
// skip it.
void registerSceneDecoders()
{
    if (!OS_isInternalLibrary("lmsmp4biu"))
        require(OS_registerInternalLibrary("lmsmp4biu", "ML_BIFSDecoder_Setup", ML_BIFSDecoder_Setup));
    if (!OS_isInternalLibrary("lmsmp4wrl"))
        require(OS_registerInternalLibrary("lmsmp4wrl", "ML_WRLDecoder_Setup", ML_WRLDecoder_Setup));
}

std::string configuration(bool pixelMetric)
{
    return UT_format("BIFSConfig { pixelMetric %s hasSize TRUE pixelWidth %d pixelHeight %d }\n",
                     pixelMetric ? "TRUE" : "FALSE", Stage::kWidth, Stage::kHeight);
}

// Opening and playing both finish only through steps, so each is followed by a loop that steps
// while the status is kNotReady. The first loop also ends on an error, which require() then
// throws.
ML_MediaHandle startPlaying(const std::string& path, ML_HostClock& clock)
{
    ML_MediaHandle media = ML_MediaObject::openURL(OS_pathToURL(path), nullptr);
    media->setClock(&clock);
    while (media->getStatus() == kNotReady)
        media->step(ML_MediaObject::kOwnClock);
    require(media->getStatus());
    media->play(0, -1, 1, false);
    media->start();
    while (media->getPlayStatus() == kNotReady)
        media->step(ML_MediaObject::kOwnClock);
    return media;
}

} // namespace

Stage::Stage(const std::string& text, bool pixelMetric)
{
    open(m_folder.write("scene.wrl", configuration(pixelMetric) + text));
}

Stage::Stage(const File& file, std::optional<RE_ScreenFormat> screenFormat)
{
    // open() already draws the first frame, so the screen format and the size have to be set
    // before it.
    display.screenFormat = screenFormat;
    if (!display.resize(file.width, file.height))
        throw std::runtime_error("cannot make the frame");
    open(file.path);
}

void Stage::open(const std::string& path)
{
    registerSceneDecoders();
    // The clock keeps a pointer to m_time, and starting or stopping it does nothing: only at()
    // moves the time.
    m_clock = {.self = &m_time,
               .release = [](ML_HostClock*) {},
               .start = [](ML_HostClock*, double) { return kOk; },
               .stop = [](ML_HostClock*) { return kOk; },
               .getTime = [](ML_HostClock* clock) { return *static_cast<double*>(clock->self); }};
    media = startPlaying(path, m_clock);
    m_scene = std::make_unique<AV_Scene>(m_renderer, media, &shell);
    require(m_scene->init());
    require(m_scene->start(0));
    at(0);
}

Picture Stage::at(double time)
{
    // A media session takes only one time in each millisecond.
    std::this_thread::sleep_for(std::chrono::microseconds(1100));
    m_time = time;
    media->step(time);
    require(m_scene->render(m_renderer, time));
    return picture();
}

// Media time advances 1 ms a round, while the limit is 30 s of real time. A condition that already
// holds draws nothing, and the last test counts a frame drawn as the limit passed.
bool Stage::runUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition() && std::chrono::steady_clock::now() < deadline)
        at(m_time + 0.001);
    return condition();
}

Picture Stage::redraw()
{
    // The time does not change, so the scene is invalidated to have it drawn anew.
    m_scene->invalidate();
    return at(m_time);
}

void Stage::mouse(AV_Event::Type type, int x, int y)
{
    m_event.setMouse(type, x, y, 0, 0);
    require(m_scene->processEvent(m_event));
}

void Stage::key(char key)
{
    // Only the release of the key is sent, without a press before it.
    m_event.setKey(AV_Event::Type::kKeyUp, static_cast<uint32_t>(key), 0);
    require(m_scene->processEvent(m_event));
}

void Stage::volume(float volume)
{
    m_event.setVolume(AV_Event::Type::kVolume, volume);
    require(m_scene->processEvent(m_event));
}

SG_Node& Stage::node(std::string_view defName)
{
    SG_Node* found = graph().findNode(defName);
    if (!found)
        throw std::runtime_error("no such node: " + std::string(defName));
    return *found;
}

// Plays the text as a second presentation, decodes its unit at time 0 and applies that to the
// running graph, so the Stage keeps its media and scene. The file has another name because
// scene.wrl may be the one playing. Nothing is drawn until the next at().
void Stage::replaceScene(const std::string& text)
{
    const ML_MediaHandle source =
        startPlaying(m_folder.write("next.wrl", configuration(true) + text), m_clock);
    UT_DecodedUnit unit;
    require(source->decode(0, unit));
    // The unit hands over its frame as an untyped pointer; the unique_ptr owns it and deletes it
    // once it is applied.
    std::unique_ptr<SG_Frame>(static_cast<SG_Frame*>(unit.data))->apply(graph());
    m_scene->invalidate();
}

std::string filledShape(const std::string& color, const std::string& geometry)
{
    // The space at the end lets a test join several shapes by simple concatenation.
    return "Shape { appearance Appearance { material Material2D { filled TRUE emissiveColor " + color
           + " } } geometry " + geometry + " } ";
}
