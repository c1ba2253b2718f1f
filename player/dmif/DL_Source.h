#pragma once

#include "lumisto/source.h"
#include "lumisto/status.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

/// A block of data that the host hands over through a read function.
struct DL_HostData {
    void* context = nullptr;
    DL_ReadFunction readFunction = nullptr;
    uint32_t length = 0;

    /// Whether the host filled `buffer` from `offset`.
    [[nodiscard]] bool read(uint32_t offset, std::span<uint8_t> buffer) const;
};

/// Where a session finds its presentation: at a URL, or in the host's data, for which the URL is only a name
/// and the base of relative references.
struct DL_Source {
    std::string url;
    std::optional<DL_HostData> data = std::nullopt;

    /// The local file that the URL names; kBadURL when it names none.
    OS_Status getPath(std::string& path) const;

    /// Reads the host's data, or else the local file, whole: a description, such as SDP or XML. Fails with
    /// kBadURL, kFileNotFound or kIoError, and with kOutOfMemory, logged and unread, when it is larger than
    /// the setting media.maxDescriptionFile allows.
    OS_Status readAll(std::string& contents) const;
};
