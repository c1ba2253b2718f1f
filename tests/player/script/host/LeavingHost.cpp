// leaving_host WAY SCENE: loads the player library, shows a frame, and leaves in one of the ways that hosts
// do. Last of all it prints the titles that the scene has set.

#include "lumisto/client.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>

namespace {

CL_HostBlock g_player;
std::string g_titles;

void require(bool succeeded)
{
    if (!succeeded)
        std::abort();
}

void* loadAndPlay(const char* scene)
{
    void* library = dlopen(PLAYER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    require(library);
    g_player = {.version = CL_INTERFACE_VERSION, .mode = kModeSDL};
    g_player.setTitle = [](CL_HostBlock*, const char* text) {
        g_titles.append("<").append(text).append(">");
    };
    require(reinterpret_cast<decltype(&CL_Client_Setup)>(dlsym(library, "CL_Client_Setup"))(&g_player)
            == kOk);
    require(g_player.create(&g_player) == kOk && g_player.open(&g_player, scene) == kOk);
    require(g_player.setWindowSize(&g_player, 32, 32) == kOk);
    require(g_player.init(&g_player, 0, 0, nullptr) == kOk);
    require(g_player.play(&g_player, 0.0) == kOk);
    double time = 0;
    require(g_player.idle(&g_player, 0.0, &time) == kOk);
    return library;
}

} // namespace

int main(int argc, char** argv)
{
    require(argc == 3 && SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) == 0
            && SDL_SetVideoMode(32, 32, 32, 0));
    std::atexit([] { std::printf("titles: %s\n", g_titles.c_str()); });

    const std::string way = argv[1];
    if (way == "unload") {
        for (int round = 0; round < 2; ++round) {
            void* library = loadAndPlay(argv[2]);
            require(g_player.destroy(&g_player) == kOk);
            require(dlclose(library) == 0);
        }
        return 0;
    }
    // This runs after the library's own statics have gone, as the destructor of a host's static would.
    if (way == "destroy-at-exit")
        std::atexit([] { require(g_player.destroy(&g_player) == kOk); });
    loadAndPlay(argv[2]);
}
