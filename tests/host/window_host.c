/* A host in C for the DirectDraw mode: the player draws into a window that the host keeps.
 *
 *     window_host SOURCE SECONDS PIXELS
 *
 * plays the source for that long, writes the window's last frame to PIXELS (rows top first, bytes blue,
 * green, red, unused), and prints the media time of that frame, how many areas the player presented, and
 * the first line of the statistics overlay, when that is open.
 */
#include <lumisto/client.h>
#include <lumisto/platform.h>
#include <lumisto/status_messages.h>

#include <stdio.h>
#include <stdlib.h>

static void countArea(void* context, int left, int top, int right, int bottom)
{
    if (right > left && bottom > top)
        ++*(int*)context;
}

static OS_Status writePixels(const PL_Window* window, uint32_t width, uint32_t height, const char* path)
{
    int pitch = 0;
    const uint32_t* pixels = PL_getWindowPixels(window, &pitch);
    FILE* file = fopen(path, "wb");
    if (!file)
        return kCannotOpenForWriting;
    int written = 1;
    for (uint32_t y = 0; y < height; ++y)
        written &= fwrite((const char*)pixels + (size_t)y * (size_t)pitch, 4, width, file) == width;
    return fclose(file) == 0 && written ? kOk : kIoError;
}

static OS_Status play(CL_HostBlock* player, PL_Window** window, int* areas, double seconds, double* shown)
{
    OS_Status status = player->open(player, player->hostData);
    uint32_t width = 0;
    uint32_t height = 0;
    if (status != kOk)
        return status;
    player->getNaturalSize(player, &width, &height);
    if (!(*window = PL_openWindow((int)width, (int)height)))
        return kOutOfMemory;
    PL_setWindowPresenter(*window, countArea, areas);
    if ((status = player->setWindowSize(player, width, height)) != kOk
        || (status = player->init(player, 0, 0, *window)) != kOk
        || (status = player->play(player, 0.0)) != kOk)
        return status;
    while (status == kOk && *shown < seconds)
        status = player->idle(player, CL_OWN_CLOCK, shown);
    return status;
}

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    CL_HostBlock player = {.version = CL_INTERFACE_VERSION, .mode = kModeDirectDraw, .hostData = argv[1]};
    if (CL_Client_Setup(&player) != kOk || player.create(&player) != kOk)
        return 2;

    PL_Window* window = NULL;
    int areas = 0;
    double shown = 0.0;
    OS_Status status = play(&player, &window, &areas, atof(argv[2]), &shown);
    uint32_t width = 0;
    uint32_t height = 0;
    player.getNaturalSize(&player, &width, &height);
    if (status == kOk)
        status = writePixels(window, width, height, argv[3]);

    const PL_TextWindow* overlay = PL_getFrontTextWindow();
    const char* line = overlay ? PL_getText(overlay, 0, NULL, NULL) : NULL;
    printf("%s: %s at %.3f, %d areas, overlay: %s\n", argv[1], OS_getErrorString(status), shown, areas,
           line ? line : "none");

    player.destroy(&player);
    PL_closeWindow(window);
    return status != kOk;
}
