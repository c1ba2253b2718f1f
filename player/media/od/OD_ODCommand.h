#pragma once

#include "player/media/od/OD_ObjectDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class OD_ODSet;

/// One command of an object-descriptor stream.
class OD_ODCommand {
public:
    virtual ~OD_ODCommand() = default;

    /// Applies the command, giving the set copies. An entry that names something absent is logged and
    /// skipped.
    virtual void execute(OD_ODSet& set) const = 0;
};

/// Adds object descriptors, replacing those of the same ID unless they are equal.
struct OD_ODUpdateCommand final : OD_ODCommand {
    std::vector<OD_ObjectDescriptor> descriptors;

    void execute(OD_ODSet& set) const override;
};

struct OD_ODRemoveCommand final : OD_ODCommand {
    std::vector<uint16_t> ids;

    void execute(OD_ODSet& set) const override;
};

/// Adds streams to an object descriptor; one that it already has stays as it is. No listener is told.
struct OD_ESDUpdateCommand final : OD_ODCommand {
    uint16_t objectDescriptorID = 0;
    std::vector<OD_ESDescriptor> descriptors;

    void execute(OD_ODSet& set) const override;
};

struct OD_ESDRemoveCommand final : OD_ODCommand {
    uint16_t objectDescriptorID = 0;
    std::vector<uint16_t> ids;

    void execute(OD_ODSet& set) const override;
};

/// Adds IPMP descriptors, replacing those of the same ID unless they are equal.
struct OD_IPMPDescrUpdateCommand final : OD_ODCommand {
    std::vector<OD_IPMPDescriptor> descriptors;

    void execute(OD_ODSet& set) const override;
};

struct OD_IPMPDescrRemoveCommand final : OD_ODCommand {
    std::vector<uint8_t> ids;

    void execute(OD_ODSet& set) const override;
};

/// The commands of one access unit, in order.
class OD_ODCommandList {
public:
    void add(std::unique_ptr<OD_ODCommand> command) { m_commands.push_back(std::move(command)); }
    [[nodiscard]] size_t size() const { return m_commands.size(); }

    void execute(OD_ODSet& set) const;

private:
    std::vector<std::unique_ptr<OD_ODCommand>> m_commands;
};
