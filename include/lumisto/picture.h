/** @file
 * The planar picture that a video decoder plug-in can hand out.
 */
#pragma once

#include <stdint.h>

/** A studio-range YUV 4:2:0 picture. The record does not own the planes. */
typedef struct UT_YUVPicture {
    const uint8_t* y;
    const uint8_t* u; /**< half the width and half the height of y, rounded up */
    const uint8_t* v;
    int32_t width;
    int32_t height;
    int32_t stride; /**< bytes from row to row of y; exactly twice that of u and v */
} UT_YUVPicture;
