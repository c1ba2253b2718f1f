/* A host in C that pauses and resumes, in any mode, as a player's pause button does.
 *
 *     pause_host SOURCE MODE PAUSES SECONDS [LAG | @TARGET]
 *
 * plays the source in that mode (SDL's window in kModeSDL, one of the platform's in the others) on the
 * player's own clock until it has drawn SECONDS, and at each of the comma-separated PAUSES, a media time,
 * pauses at the time that was drawn last, keeps stepping for half a second, and plays on from there. It
 * prints the time of each pause, the time drawn first after it, and the status at the end. With LAG it pauses
 * and plays on that many seconds before the time drawn last, as a host does that shows the time of a frame it
 * drew long before. With @TARGET it seeks there while paused, prints the time that the steps report, and
 * plays on from it.
 */
#define _POSIX_C_SOURCE 199309L

#include <lumisto/client.h>
#include <lumisto/platform.h>
#include <lumisto/status_messages.h>

#include <SDL.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

enum { kMostPauses = 16, kPausedSteps = 50 };

static void sleepAStep(void)
{
    const struct timespec step = {0, 10 * 1000 * 1000};
    nanosleep(&step, NULL);
}

static OS_Status holdPaused(CL_HostBlock* player, double shown, const double* target)
{
    OS_Status status = player->pause(player, shown);
    printf("paused at %.3f\n", shown);
    double time = shown;
    if (status == kOk && target)
        status = player->seek(player, time = *target);
    for (int step = 0; status == kOk && step < kPausedSteps; ++step, sleepAStep())
        status = player->idle(player, CL_OWN_CLOCK, target ? &time : NULL);
    if (target)
        printf("sought %.3f, shown %.3f\n", *target, time);
    return status == kOk ? player->play(player, time) : status;
}

static OS_Status play(CL_HostBlock* player, PL_Window** window, const double* pauses, int pauseCount,
                      double seconds, double lag, const double* target)
{
    OS_Status status = player->open(player, player->hostData);
    uint32_t width = 0;
    uint32_t height = 0;
    if (status != kOk)
        return status;
    player->getNaturalSize(player, &width, &height);
    if (player->mode == kModeSDL) {
        if (SDL_Init(SDL_INIT_VIDEO) != 0 || !SDL_SetVideoMode((int)width, (int)height, 32, 0))
            return kInternalError;
    } else if (!(*window = PL_openWindow((int)width, (int)height))) {
        return kOutOfMemory;
    }
    if ((status = player->setWindowSize(player, width, height)) != kOk
        || (status = player->init(player, 0, 0, *window)) != kOk
        || (status = player->play(player, 0.0)) != kOk)
        return status;
    int next = 0;
    int resumed = 0;
    for (double shown = 0.0; status == kOk && shown < seconds; sleepAStep()) {
        status = player->idle(player, CL_OWN_CLOCK, &shown);
        if (resumed)
            printf("drew %.3f first after it\n", shown), resumed = 0;
        if (status == kOk && next < pauseCount && shown >= pauses[next])
            status = holdPaused(player, shown - lag, target), ++next, resumed = 1;
    }
    return status;
}

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 6)
        return 2;
    double pauses[kMostPauses];
    int pauseCount = 0;
    for (char* text = argv[3]; *text && pauseCount < kMostPauses; ++pauseCount) {
        pauses[pauseCount] = strtod(text, &text);
        if (*text == ',')
            ++text;
    }
    CL_HostBlock player = {
        .version = CL_INTERFACE_VERSION, .mode = (uint32_t)atoi(argv[2]), .hostData = argv[1]};
    if (CL_Client_Setup(&player) != kOk || player.create(&player) != kOk)
        return 2;

    const char* last = argc == 6 ? argv[5] : "0";
    const double target = atof(last + (*last == '@'));
    PL_Window* window = NULL;
    const OS_Status status = play(&player, &window, pauses, pauseCount, atof(argv[4]),
                                  *last == '@' ? 0.0 : atof(last), *last == '@' ? &target : NULL);
    printf("%s: %s\n", argv[1], OS_getErrorString(status));
    player.destroy(&player);
    if (window)
        PL_closeWindow(window);
    SDL_Quit();
    return status != kOk;
}
