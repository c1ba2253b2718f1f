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

/** The picture that a video decoder handed out before its last one. Its planes are as they were then, and
 * last until the next decode. A decoder numbers the pictures that it hands out, never with 0, and never twice
 * with the same number in a process; kPropertyNotAvailable when it has no such picture. */
typedef struct UT_PreviousPicture {
    UT_YUVPicture planes;
    uint64_t number;     /**< of that picture */
    uint64_t lastNumber; /**< of the picture handed out last, whose planes the decode gave */
} UT_PreviousPicture;
