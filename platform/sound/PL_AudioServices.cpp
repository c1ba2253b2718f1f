// The audio services of a host in C, behind the interfaces of a RealPlayer host that the player speaks.

#include "lumisto/platform.h"

#include "platform/sound/PL_RealPlayer.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace {

/// The interfaces that a RealPlayer host hands out, on one object whose life the handle owns. Its references
/// are counted only to check them.
class HostServices final : public PL_RealStream,
                           public PL_RealSource,
                           public PL_RealPlayer,
                           public PL_RealClassFactory,
                           public PL_RealAudioPlayer {
public:
    explicit HostServices(const PL_AudioServices& services) : m_services(services) {}

    PL_RealResult queryInterface(const PL_InterfaceId& id, PL_RealUnknown*& object) override
    {
        object = nullptr;
        if (id == PL_RealClassFactory::kId)
            return give(static_cast<PL_RealClassFactory*>(this), object);
        if (id == PL_RealAudioPlayer::kId)
            return give(static_cast<PL_RealAudioPlayer*>(this), object);
        return kRealNoInterface;
    }

    uint32_t addRef() override { return ++m_references; }
    uint32_t release() override { return --m_references; }

    PL_RealResult getSource(PL_RealSource*& source) override { return give(this, source); }
    PL_RealUnknown* getValues() override { return give(static_cast<PL_RealStream*>(this)); }
    PL_RealResult getPlayer(PL_RealPlayer*& player) override { return give(this, player); }
    PL_RealResult getEngine(PL_RealUnknown*& engine) override
    {
        return give(static_cast<PL_RealPlayer*>(this), engine);
    }
    PL_RealResult getContext(PL_RealUnknown*& context) override
    {
        return give(static_cast<PL_RealPlayer*>(this), context);
    }

    uint32_t getPlayTime() override { return m_services.getPlayTime(m_services.context); }
    PL_RealResult begin() override { return answer(m_services.start(m_services.context)); }
    PL_RealResult stop() override { return answer(m_services.stop(m_services.context)); }
    PL_RealResult pause() override { return answer(m_services.pause(m_services.context)); }
    PL_RealResult seek(uint32_t /*time*/) override { return answer(m_services.rewind(m_services.context)); }

    PL_RealResult createInstance(const PL_InterfaceId& id, PL_RealUnknown*& object) override;
    PL_RealResult createAudioStream(PL_RealAudioStream*& stream) override;

    /// Each stream that has a data callback.
    void requestSound(uint32_t milliseconds);

    [[nodiscard]] const PL_AudioServices& getServices() const { return m_services; }

    void add(PL_RealDataCallback* callback) { m_callbacks.push_back(callback); }
    void remove(PL_RealDataCallback* callback) { std::erase(m_callbacks, callback); }

private:
    template <typename Interface, typename Out>
    PL_RealResult give(Interface* interface, Out*& out)
    {
        out = give(interface);
        return kRealOk;
    }

    template <typename Interface>
    Interface* give(Interface* interface)
    {
        interface->addRef();
        return interface;
    }

    static PL_RealResult answer(bool done) { return done ? kRealOk : kRealUnexpected; }

    PL_AudioServices m_services;
    std::vector<PL_RealDataCallback*> m_callbacks;
    uint32_t m_references = 0;
};

/// Objects that the player owns by their count of references.
template <typename Base>
class Counted : public Base {
public:
    uint32_t addRef() override { return ++m_references; }
    uint32_t release() override
    {
        const uint32_t left = --m_references;
        if (left == 0)
            delete this; // the last reference owns it
        return left;
    }

protected:
    virtual ~Counted() = default;

private:
    uint32_t m_references = 1;
};

class Buffer final : public Counted<PL_RealBuffer> {
public:
    PL_RealResult queryInterface(const PL_InterfaceId& /*id*/, PL_RealUnknown*& object) override
    {
        object = nullptr;
        return kRealNoInterface;
    }

    PL_RealResult set(std::span<const uint8_t> bytes) override
    {
        m_bytes.assign(bytes.begin(), bytes.end());
        return kRealOk;
    }

    [[nodiscard]] const std::vector<uint8_t>& getBytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

class AudioStream final : public Counted<PL_RealAudioStream>, public IRMAAudioStream2 {
public:
    explicit AudioStream(HostServices& host) : m_host(host) {}

    PL_RealResult queryInterface(const PL_InterfaceId& id, PL_RealUnknown*& object) override
    {
        object = nullptr;
        if (id != IRMAAudioStream2::kId)
            return kRealNoInterface;
        addRef();
        object = static_cast<IRMAAudioStream2*>(this);
        return kRealOk;
    }

    uint32_t addRef() override { return Counted::addRef(); }
    uint32_t release() override { return Counted::release(); }

    PL_RealResult init(const PL_RealAudioFormat& format, PL_RealUnknown& /*values*/) override
    {
        if (m_number >= 0)
            return kRealUnexpected;
        const PL_AudioServices& services = m_host.getServices();
        m_number = services.openStream(services.context, format.channels, format.bitsPerSample,
                                       static_cast<int>(format.samplesPerSecond));
        return m_number >= 0 ? kRealOk : kRealUnexpected;
    }

    PL_RealResult write(PL_RealAudioData& data) override
    {
        if (m_number < 0)
            return kRealUnexpected;
        const PL_AudioServices& services = m_host.getServices();
        if (!data.buffer) {
            data.time = services.getExpectedTime(services.context, m_number);
            return kRealOk;
        }
        // Only this file makes the buffers that reach here.
        const std::vector<uint8_t>& bytes = static_cast<Buffer*>(data.buffer)->getBytes();
        const bool restarts = data.type == PL_RealAudioData::Type::kTimed;
        return services.write(services.context, m_number, bytes.data(), bytes.size(), data.time, restarts)
                   ? kRealOk
                   : kRealUnexpected;
    }

    PL_RealResult addDataCallback(PL_RealDataCallback& callback) override
    {
        if (m_callback)
            return kRealUnexpected;
        m_callback = PL_RealRef(&callback);
        m_host.add(&callback);
        return kRealOk;
    }

    PL_RealResult removeDataCallback(PL_RealDataCallback& callback) override
    {
        if (m_callback.get() != &callback)
            return kRealUnexpected;
        m_host.remove(&callback);
        m_callback.reset();
        return kRealOk;
    }

protected:
    ~AudioStream() override
    {
        if (m_callback)
            m_host.remove(m_callback.get());
        if (m_number >= 0)
            m_host.getServices().closeStream(m_host.getServices().context, m_number);
    }

private:
    HostServices& m_host;
    PL_RealRef<PL_RealDataCallback> m_callback;
    int m_number = -1;
};

PL_RealResult HostServices::createInstance(const PL_InterfaceId& id, PL_RealUnknown*& object)
{
    object = nullptr;
    if (id != PL_RealBuffer::kId)
        return kRealNoInterface;
    object = new (std::nothrow) Buffer; // owned by its count of references
    return object ? kRealOk : kRealUnexpected;
}

PL_RealResult HostServices::createAudioStream(PL_RealAudioStream*& stream)
{
    stream = new (std::nothrow) AudioStream(*this); // owned by its count of references
    return stream ? kRealOk : kRealUnexpected;
}

void HostServices::requestSound(uint32_t milliseconds)
{
    // A callback may end its stream, and with it its place in the list.
    const std::vector<PL_RealDataCallback*> callbacks = m_callbacks;
    for (PL_RealDataCallback* callback : callbacks) {
        if (std::ranges::find(m_callbacks, callback) != m_callbacks.end())
            callback->onDataNeeded(getPlayTime(), milliseconds);
    }
}

HostServices* servicesOf(PL_SoundHandle* handle)
{
    return static_cast<HostServices*>(reinterpret_cast<PL_RealStream*>(handle));
}

bool isComplete(const PL_AudioServices& services)
{
    return services.getPlayTime && services.start && services.pause && services.stop && services.rewind
           && services.openStream && services.getExpectedTime && services.write && services.closeStream;
}

} // namespace

// The handle is the host's PL_RealStream, which is what the player takes for a sound handle.
PL_SoundHandle* PL_openSoundHandle(const PL_AudioServices* services)
{
    if (!services || !isComplete(*services))
        return nullptr;
    try {
        PL_RealStream* stream = std::make_unique<HostServices>(*services).release();
        return reinterpret_cast<PL_SoundHandle*>(stream);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void PL_closeSoundHandle(PL_SoundHandle* handle)
{
    if (handle)
        std::unique_ptr<HostServices> closed(servicesOf(handle));
}

void PL_requestSound(PL_SoundHandle* handle, uint32_t milliseconds)
{
    if (handle)
        servicesOf(handle)->requestSound(milliseconds);
}
