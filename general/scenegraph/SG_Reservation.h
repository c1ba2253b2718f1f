#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class SG_Field;

/// A share of the 256 MiB that the process allows for what scenes multiply: the bodies of PROTO instances
/// and the values that routes carry into them. A few PROTOs that each use the last one twice ask for
/// terabytes. The share goes back with this object.
class SG_Reservation {
public:
    SG_Reservation() = default;
    ~SG_Reservation();
    SG_Reservation(const SG_Reservation&) = delete;
    SG_Reservation& operator=(const SG_Reservation&) = delete;

    [[nodiscard]] static bool hasRoomFor(size_t size);

    /// Makes the share at least that large; false, and no change, when too little is left.
    [[nodiscard]] bool growTo(size_t size);

private:
    size_t m_size = 0;
};

/// Roughly the bytes that the nodes of the process take, with the objects that present them, against the
/// setting scene.maxMemory (256 MB): a few megabytes of text can ask for a node apiece. Any thread; each
/// thread adds what it charges in steps of 64 KB, so other threads see the sum that much late.
class SG_NodeMemory {
public:
    /// What a node with that many fields in their own slots takes.
    [[nodiscard]] static size_t estimate(size_t fieldCount);
    static void charge(size_t bytes);
    static void discharge(size_t bytes);

    /// False, with one line the first time since the nodes last fitted, when they take all they may.
    [[nodiscard]] static bool hasRoom();

    /// Whether that many bytes more would still fit; the same line when not.
    [[nodiscard]] static bool hasRoomFor(size_t bytes);
    /// How often `hasRoomFor` has refused on this thread: what reads a scene stops after a refusal.
    [[nodiscard]] static uint64_t countRefusals();
    /// The same without a line or a refusal, for what may as well not be done.
    [[nodiscard]] static bool wouldFit(size_t bytes);
    /// How many bytes more would fit, for what finds out only as it goes how much it needs.
    [[nodiscard]] static size_t getRoom();
    /// The line and the refusal of `hasRoomFor`, for such a thing when it has run out of room.
    static void refuse();
};

/// What a field's value or a presenter's cache holds on the heap, charged to `SG_NodeMemory` while this
/// lives. A copy charges as much again. The owner's thread.
class SG_MemoryCharge {
public:
    SG_MemoryCharge() = default;
    SG_MemoryCharge(const SG_MemoryCharge& other) { set(other.m_bytes); }
    SG_MemoryCharge& operator=(const SG_MemoryCharge& other)
    {
        set(other.m_bytes);
        return *this;
    }
    ~SG_MemoryCharge() { set(0); }

    [[nodiscard]] size_t get() const { return m_bytes; }

    void set(size_t bytes)
    {
        if (bytes > m_bytes)
            SG_NodeMemory::charge(bytes - m_bytes);
        else if (bytes < m_bytes)
            SG_NodeMemory::discharge(m_bytes - bytes);
        m_bytes = bytes;
    }

    /// Whether the charge may grow to `bytes`; logs when not.
    [[nodiscard]] bool mayGrowTo(size_t bytes) const
    {
        return bytes <= m_bytes || SG_NodeMemory::hasRoomFor(bytes - m_bytes);
    }

private:
    size_t m_bytes = 0;
};

/// What a text takes on the heap: nothing while it fits in the string itself.
[[nodiscard]] inline size_t SG_heapBytes(const std::string& text)
{
    constexpr size_t kInPlace = 15;
    return text.capacity() > kInPlace ? text.capacity() + 1 : 0;
}

/// Roughly how many bytes a field's text, image or list takes beyond the field itself.
[[nodiscard]] size_t SG_estimateValueSize(const SG_Field* field);
