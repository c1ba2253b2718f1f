#pragma once

// The audio services of a RealPlayer host, as far as the player calls them. The host implements these
// interfaces and gives its PL_RealStream to the client as the sound handle. Times are in milliseconds.
// An object that a call hands out comes with a reference for the caller.

#include <array>
#include <cstdint>
#include <span>
#include <utility>

/// 0 for success.
using PL_RealResult = uint32_t;
constexpr PL_RealResult kRealOk = 0;
constexpr PL_RealResult kRealNoInterface = 0x80004002;
constexpr PL_RealResult kRealUnexpected = 0x80040009;

struct PL_InterfaceId {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    std::array<uint8_t, 8> data4;

    bool operator==(const PL_InterfaceId&) const = default;
};

constexpr PL_InterfaceId PL_realInterfaceId(uint32_t number)
{
    return {number, 0x0901, 0x11D1, {0x8B, 0x06, 0x00, 0xA0, 0x24, 0x40, 0x6D, 0x59}};
}

class PL_RealUnknown {
public:
    static constexpr PL_InterfaceId kId{0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

    /// `object` becomes the interface of that id, as a pointer to its base, or null.
    virtual PL_RealResult queryInterface(const PL_InterfaceId& id, PL_RealUnknown*& object) = 0;
    virtual uint32_t addRef() = 0;
    virtual uint32_t release() = 0;

protected:
    ~PL_RealUnknown() = default;
};

/// One reference to an object.
template <typename Interface>
class PL_RealRef {
public:
    PL_RealRef() = default;
    PL_RealRef(const PL_RealRef& other) : PL_RealRef(other.m_object) {}
    ~PL_RealRef() { reset(); }

    /// Takes a reference of its own.
    explicit PL_RealRef(Interface* object) : m_object(object)
    {
        if (m_object)
            m_object->addRef();
    }

    PL_RealRef& operator=(PL_RealRef other)
    {
        std::swap(m_object, other.m_object);
        return *this;
    }

    void reset()
    {
        if (Interface* object = std::exchange(m_object, nullptr))
            object->release();
    }

    /// The place for a call to hand an object out to.
    Interface*& receive()
    {
        reset();
        return m_object;
    }

    /// Asks another object for this interface.
    PL_RealResult query(PL_RealUnknown& source)
    {
        PL_RealUnknown* object = nullptr;
        const PL_RealResult result = source.queryInterface(Interface::kId, object);
        receive() = static_cast<Interface*>(object);
        return result;
    }

    [[nodiscard]] Interface* get() const { return m_object; }
    Interface* operator->() const { return m_object; }
    Interface& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    Interface* m_object = nullptr;
};

class PL_RealBuffer : public PL_RealUnknown {
public:
    static constexpr PL_InterfaceId kId = PL_realInterfaceId(0x1300);
    /// Copies the bytes.
    virtual PL_RealResult set(std::span<const uint8_t> bytes) = 0;

protected:
    ~PL_RealBuffer() = default;
};

class PL_RealClassFactory : public PL_RealUnknown {
public:
    static constexpr PL_InterfaceId kId = PL_realInterfaceId(0);
    virtual PL_RealResult createInstance(const PL_InterfaceId& id, PL_RealUnknown*& object) = 0;

protected:
    ~PL_RealClassFactory() = default;
};

/// The player's side: called, on the thread that steps the client, when an audio stream is running dry.
class PL_RealDataCallback : public PL_RealUnknown {
public:
    static constexpr PL_InterfaceId kId = PL_realInterfaceId(0x709);
    virtual PL_RealResult onDataNeeded(uint32_t streamTime, uint32_t minimumDuration) = 0;

protected:
    ~PL_RealDataCallback() = default;
};

struct PL_RealAudioFormat {
    uint16_t channels = 0;
    uint16_t bitsPerSample = 0;
    uint32_t samplesPerSecond = 0;
    uint16_t maxBlockSize = 0;
};

struct PL_RealAudioData {
    enum class Type : uint32_t { kStreaming, kInstantaneous, kTimed };

    PL_RealBuffer* buffer = nullptr;
    uint32_t time = 0;
    Type type = Type::kStreaming;
};

class PL_RealAudioStream : public PL_RealUnknown {
public:
    virtual PL_RealResult init(const PL_RealAudioFormat& format, PL_RealUnknown& values) = 0;
    /// Given no buffer, sets the record's time to the one that the stream expects next.
    virtual PL_RealResult write(PL_RealAudioData& data) = 0;
    virtual PL_RealResult addDataCallback(PL_RealDataCallback& callback) = 0;

protected:
    ~PL_RealAudioStream() = default;
};

/// What the audio stream of a newer host can do besides.
class IRMAAudioStream2 : public PL_RealUnknown {
public:
    static constexpr PL_InterfaceId kId = PL_realInterfaceId(0x70C);
    virtual PL_RealResult removeDataCallback(PL_RealDataCallback& callback) = 0;

protected:
    ~IRMAAudioStream2() = default;
};

class PL_RealAudioPlayer : public PL_RealUnknown {
public:
    static constexpr PL_InterfaceId kId = PL_realInterfaceId(0x700);
    virtual PL_RealResult createAudioStream(PL_RealAudioStream*& stream) = 0;

protected:
    ~PL_RealAudioPlayer() = default;
};

class PL_RealPlayer : public PL_RealUnknown {
public:
    virtual PL_RealResult getEngine(PL_RealUnknown*& engine) = 0;
    virtual uint32_t getPlayTime() = 0;
    virtual PL_RealResult begin() = 0;
    virtual PL_RealResult stop() = 0;
    virtual PL_RealResult pause() = 0;
    virtual PL_RealResult seek(uint32_t time) = 0;
    virtual PL_RealResult getContext(PL_RealUnknown*& context) = 0;

protected:
    ~PL_RealPlayer() = default;
};

class PL_RealSource : public PL_RealUnknown {
public:
    virtual PL_RealResult getPlayer(PL_RealPlayer*& player) = 0;

protected:
    ~PL_RealSource() = default;
};

class PL_RealStream : public PL_RealUnknown {
public:
    virtual PL_RealResult getSource(PL_RealSource*& source) = 0;
    /// The stream's header, or null.
    virtual PL_RealUnknown* getValues() = 0;

protected:
    ~PL_RealStream() = default;
};
