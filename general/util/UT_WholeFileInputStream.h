#pragma once

#include "general/util/UT_InputStream.h"

#include <span>
#include <string>
#include <vector>

/// A file that is one access unit, at time 0.
class UT_WholeFileInputStream : public UT_InputStream {
public:
    /// The largest file of a kind, in megabytes: the setting `key`, else `fallback`.
    struct Limit {
        const char* key;
        double fallback;
        const char* kind;

        /// As the setting has it.
        [[nodiscard]] double getBytes() const;
    };

    explicit UT_WholeFileInputStream(std::string fileName) : m_fileName(std::move(fileName)) {}

    OS_Status nextAccessUnit(UT_StreamUnit& unit) final;
    OS_Status seek(uint64_t time, uint64_t& actualTime) final;
    void close() final;
    OS_Status nextTimeStamp(int64_t& time) final;

protected:
    /// Reads the file and fills in what follows from its size. A file above the limit is refused unread,
    /// with kOutOfMemory and one line.
    OS_Status read(UT_StreamInfo& info, const Limit& limit);

    std::string m_fileName;
    std::vector<uint8_t> m_bytes;
    std::vector<uint8_t> m_decoderSpecificInfo;

private:
    bool m_delivered = false;
    bool m_released = false; // The bytes were let go once the unit had been given back.
};

/// The largest scene file. A script file that a scene names is held to it as well.
inline constexpr UT_WholeFileInputStream::Limit UT_kSceneFileLimit = {"media.maxSceneFile", 64, "scene"};

/// A still picture, held to media.maxPictureFile.
class UT_PictureInputStream : public UT_WholeFileInputStream {
public:
    using UT_WholeFileInputStream::UT_WholeFileInputStream;

    /// The bytes of the file, from open() until its unit is given back.
    [[nodiscard]] std::span<const uint8_t> getPicture() const { return m_bytes; }

protected:
    /// Reads the file as a visual stream of this object type.
    OS_Status openPicture(UT_StreamInfo& info, uint32_t objectTypeIndication);
};

/// A JPEG image. Its seven bytes of decoder specific info are the offset of the baseline frame header, the
/// height, the width and the component count, or zeros.
class UT_JPEGInputStream final : public UT_PictureInputStream {
public:
    using UT_PictureInputStream::UT_PictureInputStream;
    OS_Status open(UT_StreamInfo& info) override;
};

/// A JPEG 2000 image (ISO/IEC 15444-1), a JP2 file or a bare codestream, which describes itself: it has no
/// decoder specific info.
class UT_JPEG2000InputStream final : public UT_PictureInputStream {
public:
    using UT_PictureInputStream::UT_PictureInputStream;
    OS_Status open(UT_StreamInfo& info) override;
};

/// A text scene. Its decoder specific info is the text of its BIFSConfig block.
class UT_TextSceneInputStream final : public UT_WholeFileInputStream {
public:
    using UT_WholeFileInputStream::UT_WholeFileInputStream;
    OS_Status open(UT_StreamInfo& info) override;
};
