/* A host in C that plays the sound itself, through audio services that it hands to the player.
 *
 *     sound_host SOURCE SECONDS SAMPLES
 *
 * plays the source in the SDL mode for that long, on a clock that the host keeps, and appends every block of
 * samples that the player writes to SAMPLES. It prints the format of the first stream and the bytes written.
 */
#define _POSIX_C_SOURCE 199309L

#include <lumisto/client.h>
#include <lumisto/platform.h>
#include <lumisto/status_messages.h>

#include <SDL.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

enum { kMaxStreams = 8, kMillisecondsAsked = 200 };

/* What is needed to turn a count of bytes into milliseconds, and the media time at which the next
   block of this stream is due. */
typedef struct {
    int bytesPerFrame;
    int rate;
    uint32_t expected;
} Stream;

/* The clock is the sum of playedBefore, the milliseconds gathered up to the last pause, and, while
   running, the time since startedAt. Streams are only ever added, so the index of a stream stays
   valid for the whole run. */
typedef struct {
    FILE* samples;
    double startedAt;
    uint32_t playedBefore;
    bool running;
    Stream streams[kMaxStreams];
    int streamCount;
    size_t bytes;
} Host;

/* Milliseconds on a clock that changes of the system's date do not move. */
static double now(void)
{
    struct timespec time;
    clock_gettime(CLOCK_MONOTONIC, &time);
    return (double)time.tv_sec * 1000.0 + (double)time.tv_nsec / 1e6;
}

static uint32_t getPlayTime(void* context)
{
    const Host* host = context;
    return host->playedBefore + (host->running ? (uint32_t)(now() - host->startedAt) : 0);
}

static bool startClock(void* context)
{
    Host* host = context;
    /* Starting a clock that already runs keeps startedAt; resetting it would drop the time played
       since then. */
    if (!host->running)
        host->startedAt = now();
    host->running = true;
    return true;
}

static bool pauseClock(void* context)
{
    Host* host = context;
    /* The time must be taken while running is still set, or the stretch since startedAt would be
       lost. A second pause adds nothing. */
    host->playedBefore = getPlayTime(host);
    host->running = false;
    return true;
}

/* Goes back to zero without changing whether the clock runs. */
static bool rewindClock(void* context)
{
    Host* host = context;
    host->playedBefore = 0;
    host->startedAt = now();
    return true;
}

static int openStream(void* context, int channels, int bitsPerSample, int samplesPerSecond)
{
    Host* host = context;
    /* Only 16-bit samples are taken, which is why a frame below is two bytes per channel. */
    if (host->streamCount == kMaxStreams || channels <= 0 || bitsPerSample != 16 || samplesPerSecond <= 0)
        return -1;
    if (host->streamCount == 0)
        printf("stream: %d channels, %d bits, %d Hz\n", channels, bitsPerSample, samplesPerSecond);
    host->streams[host->streamCount] = (Stream){channels * 2, samplesPerSecond, 0};
    return host->streamCount++;
}

static uint32_t getExpectedTime(void* context, int stream)
{
    const Host* host = context;
    return host->streams[stream].expected;
}

/* Blocks of all streams go into the one file in the order they are written. A short write returns
   before any count or expected time moves. */
static bool writeSamples(void* context, int number, const void* samples, size_t bytes, uint32_t time,
                         bool restarts)
{
    (void)restarts;
    Host* host = context;
    Stream* stream = &host->streams[number];
    if (fwrite(samples, 1, bytes, host->samples) != bytes)
        return false;
    host->bytes += bytes;
    /* Whole frames are multiplied by 1000 before the division by the rate, to keep the
       milliseconds. In 16-bit stereo at 44100 Hz, 17640 bytes are 4410 frames, so the next block
       is due at time + 100. */
    stream->expected = time + (uint32_t)(bytes / (size_t)stream->bytesPerFrame * 1000 / (size_t)stream->rate);
    return true;
}

static void closeStream(void* context, int stream)
{
    (void)context;
    (void)stream;
}

static OS_Status play(CL_HostBlock* player, const char* source, double seconds, PL_SoundHandle* sound)
{
    OS_Status status = player->open(player, source);
    uint32_t width = 0;
    uint32_t height = 0;
    if (status != kOk)
        return status;
    player->getNaturalSize(player, &width, &height);
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || !SDL_SetVideoMode((int)width, (int)height, 32, 0))
        return kInternalError;
    /* The sound handle is set before init and play, so that the player has the host's services by
       the time it starts. */
    player->setSoundHandle(player, sound);
    if ((status = player->setWindowSize(player, width, height)) != kOk
        || (status = player->init(player, 0, 0, NULL)) != kOk || (status = player->play(player, 0.0)) != kOk)
        return status;
    const struct timespec frame = {0, 10 * 1000 * 1000};
    /* The loop ends on the media time that idle reports, not on a count of steps. */
    for (double shown = 0.0; status == kOk && shown < seconds; nanosleep(&frame, NULL)) {
        status = player->idle(player, CL_OWN_CLOCK, &shown);
        PL_requestSound(sound, kMillisecondsAsked);
    }
    return status;
}

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    Host host = {.samples = fopen(argv[3], "wb")};
    /* The services point at host, which lives in main and so outlasts the handle and the player.
       Stop shares the function of pause and therefore keeps the time reached; only rewind returns
       it to zero. */
    const PL_AudioServices services = {.context = &host,
                                       .getPlayTime = getPlayTime,
                                       .start = startClock,
                                       .pause = pauseClock,
                                       .stop = pauseClock,
                                       .rewind = rewindClock,
                                       .openStream = openStream,
                                       .getExpectedTime = getExpectedTime,
                                       .write = writeSamples,
                                       .closeStream = closeStream};
    PL_SoundHandle* sound = PL_openSoundHandle(&services);
    CL_HostBlock player = {.version = CL_INTERFACE_VERSION, .mode = kModeSDL};
    if (!host.samples || !sound || CL_Client_Setup(&player) != kOk || player.create(&player) != kOk)
        return 2;

    const OS_Status status = play(&player, argv[1], atof(argv[2]), sound);
    printf("%s: %s, %zu bytes\n", argv[1], OS_getErrorString(status), host.bytes);
    /* The player goes before the sound handle it was given, and the file is closed last because
       writeSamples writes to it. */
    player.destroy(&player);
    PL_closeSoundHandle(sound);
    SDL_Quit();
    fclose(host.samples);
    return status != kOk;
}
