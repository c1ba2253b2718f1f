/* The smallest useful host: plays a file or URL in an SDL window.
 *
 *     cc minimal_host.c $(pkg-config --cflags --libs lumisto sdl) -o minimal_host
 */
#include <lumisto/client.h>
#include <lumisto/status_messages.h>

#include <SDL.h>

#include <stdio.h>

static OS_Status play(CL_HostBlock* player, const char* source)
{
    OS_Status status = player->open(player, source);
    if (status != kOk)
        return status;

    uint32_t width = 0;
    uint32_t height = 0;
    player->getNaturalSize(player, &width, &height);
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || !SDL_SetVideoMode((int)width, (int)height, 32, 0))
        return kInternalError;
    if ((status = player->setWindowSize(player, width, height)) != kOk
        || (status = player->init(player, 0, 0, NULL)) != kOk || (status = player->play(player, 0.0)) != kOk)
        return status;
    player->isReady(player, &status);

    /* The presentation ends at its duration, or else when the player says so: kEndOfStream for one without
     * a duration, or why it could not go on, such as a file that was cut short while it played. */
    const double duration = player->getDuration(player);
    for (double time = 0.0; status == kOk && (duration <= 0.0 || time < duration); SDL_Delay(10)) {
        if (SDL_QuitRequested())
            break;
        status = player->idle(player, CL_OWN_CLOCK, &time);
        OS_Status playing = kOk;
        if (status == kOk && player->isReady(player, &playing))
            status = playing;
    }
    return status == kEndOfStream ? kOk : status;
}

int main(int argc, char** argv)
{
    CL_HostBlock player = {.version = CL_INTERFACE_VERSION, .mode = kModeSDL};
    if (argc != 2 || CL_Client_Setup(&player) != kOk || player.create(&player) != kOk)
        return 2;

    const OS_Status status = play(&player, argv[1]);
    printf("%s: %s\n", argv[1], OS_getErrorString(status));
    player.destroy(&player);
    SDL_Quit();
    return status != kOk;
}
