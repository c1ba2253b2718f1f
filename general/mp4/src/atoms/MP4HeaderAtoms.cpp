/*
 * Lays out the bodies of the movie, track and media headers, of the handler atom and of the media
 * information headers. A codeFields method hands its fields to an MP4FieldCoder by reference, one
 * call after another, so the order and width of the calls are the layout itself, and swapping two
 * of them changes the format. Version-dependent times go through codeTimes or codeTime, which ask
 * hasWideTimes for each value. The readBody methods here add what a plain list of fields cannot
 * express, such as messages or a body of doubtful length.
 */
#include "general/mp4/src/atoms/MP4HeaderAtoms.h"

#include "general/mp4/src/atoms/MP4Atoms.h"
#include "general/os/OS_Debug.h"

namespace {

// A language is three letters of five bits each, counted from the character before 'a'.
constexpr uint32_t kLetterBits = 5;
constexpr uint32_t kLetterMask = 0x1F;
// With this base 'a' becomes 1 and 'z' becomes 26, so every lower-case letter fits into five bits.
constexpr int kLetterBase = 0x60;

void codeMatrix(MP4FieldCoder& io, MP4Matrix& matrix)
{
    // There must be a name for each of the nine matrix elements, because the loop runs to the
    // matrix's size and indexes this list with it.
    static constexpr std::array kNames{"qt_matrixA", "qt_matrixB", "qt_matrixU", "qt_matrixC", "qt_matrixD",
                                       "qt_matrixV", "qt_matrixX", "qt_matrixY", "qt_matrixW"};
    for (size_t i = 0; i < matrix.size(); ++i)
        io.field32(matrix[i], kNames[i]);
}

} // namespace

void MP4TimedHeaderAtom::stampAsNew()
{
    creationTime = modificationTime = MP4GetCurrentTime();
}

// The time scale is a parameter because the movie and media headers each have their own, while the
// track header has none. It stays 32 bits wide even between 64-bit times.
void MP4TimedHeaderAtom::codeTimes(MP4FieldCoder& io, uint32_t& timeScale)
{
    io.field32or64(hasWideTimes(), creationTime, "creationTime");
    io.field32or64(hasWideTimes(), modificationTime, "modificationTime");
    io.field32(timeScale, "timeScale");
    io.field32or64(hasWideTimes(), duration, "duration");
}

void MovieHeaderAtom::codeFields(MP4FieldCoder& io)
{
    codeTimes(io, timeScale);
    io.field32(qt_preferredRate, "qt_preferredRate");
    io.field16(qt_preferredVolume, "qt_preferredVolume");
    io.block(qt_reserved, "qt_reserved");
    codeMatrix(io, qt_matrix);
    io.field32(qt_previewTime, "qt_previewTime");
    io.field32(qt_previewDuration, "qt_previewDuration");
    io.field32(qt_posterTime, "qt_posterTime");
    io.field32(qt_selectionTime, "qt_selectionTime");
    io.field32(qt_selectionDuration, "qt_selectionDuration");
    io.field32(qt_currentTime, "qt_currentTime");
    io.field32(nextTrackID, "nextTrackID");
}

void TrackHeaderAtom::codeTime(MP4FieldCoder& io, uint64_t& time, const char* name) const
{
    // A wide time goes to the coder without a name and is reported by the message below instead.
    // The message comes second so that it shows the value as the coder left it.
    io.field32or64(hasWideTimes(), time, hasWideTimes() ? nullptr : name);
    if (hasWideTimes())
        io.msg("%s = %llu", name, static_cast<unsigned long long>(time));
}

void TrackHeaderAtom::codeFields(MP4FieldCoder& io)
{
    // The track ID and a reserved field stand between the times and the duration here, so
    // codeTimes does not fit this header.
    codeTime(io, creationTime, "creationTime");
    codeTime(io, modificationTime, "modificationTime");
    io.field32(trackID, "trackID");
    io.field32(qt_reserved1, "qt_reserved1");
    codeTime(io, duration, "duration");
    io.block(qt_reserved2, "qt_reserved2");
    io.field16(qt_layer, "qt_layer");
    io.field16(qt_alternateGroup, "qt_alternateGroup");
    io.field16(qt_volume, "qt_volume");
    io.field16(qt_reserved3, "qt_reserved3");
    codeMatrix(io, qt_matrix);
    io.field32(qt_trackWidth, "qt_trackWidth");
    io.field32(qt_trackHeight, "qt_trackHeight");
}

MP4Language MediaHeaderAtom::language() const
{
    // Counts letters from the low end: letter(2) shifts by 10 bits, letter(0) by none. For 0x55C4
    // the three values are 21, 14 and 4, which give "und". Bits above the fifteenth are masked
    // away.
    const auto letter = [this](uint32_t fromEnd) {
        return static_cast<char>((packedLanguage >> (fromEnd * kLetterBits) & kLetterMask) + kLetterBase);
    };
    return {letter(2), letter(1), letter(0)};
}

void MediaHeaderAtom::setLanguage(MP4Language language)
{
    // Each round moves the earlier letters up by five bits and adds the next: "und" goes 21, then
    // 21 * 32 + 14 = 686, then 686 * 32 + 4 = 0x55C4. Letters must lie within 'a' to 'z'; nothing
    // is masked here, so a larger value would run into its neighbour.
    packedLanguage = 0;
    for (const char letter : language)
        packedLanguage = (packedLanguage << kLetterBits) + static_cast<uint32_t>(letter - kLetterBase);
}

void MediaHeaderAtom::codeFields(MP4FieldCoder& io)
{
    codeTimes(io, timeScale);
    io.field16(packedLanguage, "packedLanguage");
    io.field16(qt_quality, "qt_quality");
}

void HandlerAtom::codeFields(MP4FieldCoder& io)
{
    io.field32(qt_componentType, "qt_componentType");
    io.field32(handlerType, "handlerType");
    io.field32(qt_componentManufacturer, "qt_componentManufacturer");
    io.field32(qt_componentFlags, "qt_componentFlags");
    io.field32(qt_componentFlagsMask, "qt_componentFlagsMask");
    // The name takes whatever is left of the body, so it has to stay the last field.
    io.rest(name, "name");
}

void HandlerAtom::readBody(MP4BodyReader& in)
{
    in.msg("handler type is '%s'", MP4Atoms_typeToText(handlerType).c_str());
    if (!name.empty())
        in.msg("handler name is '%.*s'", OS_VIEW_ARGS(MP4_textOf(name)));
}

void VideoMediaHeaderAtom::readBody(MP4BodyReader& in)
{
    // Only a body of exactly eight bytes is taken as the reserved field; with any other length the
    // field keeps its value. Writing puts out all eight bytes regardless.
    if (in.remainder() == sizeof reserved)
        in.field32or64(true, reserved, "reserved");
}

void HintMediaHeaderAtom::codeFields(MP4FieldCoder& io)
{
    io.field16(maxPDUSize, "maxPDUSize");
    io.field16(avgPDUSize, "avgPDUSize");
    io.field32(maxBitrate, "maxBitrate");
    io.field32(avgBitrate, "avgBitrate");
    io.field32(slidingAverageBitrate, "slidingAverageBitrate");
}
