#pragma once

#include <cstddef>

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
};

/// Roughly how many bytes a field's text, image or list takes beyond the field itself.
[[nodiscard]] size_t SG_estimateValueSize(const SG_Field* field);
