/*
 * Exports the entry point that sets up the image decoder with libavcodec's MJPEG codec.
 */
#include "decoders/image/ML_ImageDecoder.h"

ML_PLUGIN_ENTRY OS_Status ML_JPEGDecoder_Setup(ML_DecoderSetupTable* table)
{
    return UT_Decoder::setUp<ML_ImageDecoderFor<AV_CODEC_ID_MJPEG>>(table);
}
