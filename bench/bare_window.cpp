// A bare SDL2 program for bench_first_frame: a window of the size given, one fill, one
// present, then it waits to be ended.
//
//   bare_window WIDTH HEIGHT
#include <SDL.h>

#include <cstdlib>

namespace {

// It presents as the game does, from a surface in memory: SDL's GPU path would be timed
// otherwise.
int bareWindow(int width, int height) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          width, height, SDL_WINDOW_RESIZABLE);
    if (!window) return 1;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return 1;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0x55, 0xFF, 0xFF));
    SDL_UpdateWindowSurface(window);
    // A signal that comes between two waits is seen at the next turn.
    for (;;) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, 100) && event.type == SDL_QUIT) break;
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    return bareWindow(std::atoi(argv[1]), std::atoi(argv[2]));
}
