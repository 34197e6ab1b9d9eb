// The measurements, each run in a fresh process in the data directory with
// SDL's dummy video and audio drivers.
#include "bench.h"
#include "assets/asset_handles.h"
#include "common/capture_defaults.h"
#include "common/offline.h"
#include "common/quantile.h"
#include "driver/asset_loader.h"
#include "driver/demo.h"
#include "driver/heap.h"
#include "display/display.h"
#include "display/gamma_avx512.h"
#include "driver/main_loop.h"
#include "music/music.h"
#include "scenes/starfield.h"
#include "scenes/wave_windows.h"
#include "sound/sound_offline.h"

#include <SDL_image.h>
#include <cmath>
#include <cstdint>
#include <sys/resource.h>

static const int REPEATS = 2000;         // frames per synthetic measurement

// Start-up to the first flip, on start-up's huge-page heap or without it.
int bench_child_startup(const char *result_path, bool huge_pages)
{
    heap_huge_pages_wanted = huge_pages;
    if (demo_startup() != 0)
        return 1;
    main_loop_frame();
    BenchResult result;
    result["first_flip_us"] = bench_wall_us();
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    result["startup_cpu_us"] = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 + usage.ru_utime.tv_usec +
                               usage.ru_stime.tv_usec;
    bench_result_write(result, result_path);
    demo_shutdown();
    return 0;
}

// The floor of decoding on one core: every load of the catalogue, one
// after another on this thread, as start-up did before it decoded ahead;
// on the heap start-up now prepares, or on the C library's default one.
int bench_child_decode(const char *result_path, bool huge_pages)
{
    if (huge_pages)
        heap_prefer_huge_pages();
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        return 1;
    IMG_Init(IMG_INIT_PNG);
    std::vector<std::string> paths = asset_file_paths();
    std::vector<SDL_Surface *> pictures;
    double begin = bench_wall_us(), begin_cpu = bench_thread_us();
    for (const std::string &path : paths)
        pictures.push_back(IMG_Load(path.c_str()));
    BenchResult result;
    result["decode_us"] = bench_wall_us() - begin;
    result["decode_cpu_us"] = bench_thread_us() - begin_cpu;
    int failed = 0;
    for (SDL_Surface *picture : pictures) {
        failed += picture == nullptr;
        SDL_FreeSurface(picture);
    }
    bench_result_write(result, result_path);
    SDL_Quit();
    return failed == 0 ? 0 : 1;
}

static void add_stats(BenchResult *result, const std::string &name, const std::vector<double> &times)
{
    (*result)[name + "_first"] = times.empty() ? 0.0 : times[0];
    (*result)[name + "_median"] = tool_quantile(times, 0.5);
    (*result)[name + "_p99"] = tool_quantile(times, 0.99);
    (*result)[name + "_max"] = tool_quantile(times, 1.0);
    (*result)[name + "_frames"] = (double)times.size();
}

// The whole timeline at the capture's frame rate, each frame timed alone; the
// audio of each frame is pulled after it, untimed, as the capture does.
static void time_timeline(BenchResult *result)
{
    std::vector<std::vector<double>> times(bench_scene_count());
    std::vector<int16_t> audio;
    bool more = true;
    for (long k = 0; more; k++) {
        double begin = bench_thread_us();
        more = offline_frame_run(k, CAPTURE_DEFAULT_FPS);
        double spent = bench_thread_us() - begin;
        int scene = bench_scene_of_time(demo_time);
        if (scene >= 0)
            times[scene].push_back(spent);
        offline_frame_audio(k, CAPTURE_DEFAULT_FPS, &audio);
    }
    for (int i = 0; i < bench_scene_count(); i++)
        add_stats(result, "scene" + std::to_string(i), times[i]);
}

// The floor every frame stands on: clear and flip, nothing else.
static void time_bare_frames(BenchResult *result)
{
    std::vector<double> times;
    for (int i = 0; i < REPEATS; i++) {
        double begin = bench_thread_us();
        SDL_FillRect(screen, nullptr, 0);
        SDL_Flip(screen);
        times.push_back(bench_thread_us() - begin);
    }
    add_stats(result, "bare", times);
}

// One software gamma pass over the fade picture, freshly drawn as a
// scene would have drawn it.
static double time_gamma_pass(float gamma)
{
    SDL_BlitSurface(fade_picture, nullptr, screen, nullptr);
    double begin = bench_thread_us();
    display_apply_gamma(screen, gamma);
    return bench_thread_us() - begin;
}

// The software gamma over a full picture: at one value (the beat flash's
// 0.8, tables built once), at a new value every frame (the fades), and
// with one table lookup a pixel, as on CPUs without the vector pass.
static void time_gamma(BenchResult *result)
{
    std::vector<double> steady, changing, table;
    for (int i = 0; i < REPEATS; i++)
        steady.push_back(time_gamma_pass(0.8f));
    for (int i = 0; i < REPEATS / 10; i++)
        changing.push_back(time_gamma_pass(0.5f + i * 0.001f));
    display_gamma_vectors = false;
    for (int i = 0; i < REPEATS / 4; i++)
        table.push_back(time_gamma_pass(0.8f));
    display_gamma_vectors = true;
    add_stats(result, "gamma", steady);
    add_stats(result, "gamma_new_value", changing);
    add_stats(result, "gamma_table", table);
    (*result)["gamma_vectors"] = gamma_avx512_usable(screen->format);
}

// What the starfield cannot go below: clear, backdrop, 300 glow sprites
// spread over the screen, flip with the dim gamma.
static void time_starfield_floor(BenchResult *result)
{
    std::vector<double> times;
    display_gamma = 0.8f;
    for (int i = 0; i < REPEATS / 4; i++) {
        double begin = bench_thread_us();
        SDL_FillRect(screen, nullptr, 0);
        SDL_BlitSurface(starfield_backdrop, nullptr, screen, nullptr);
        for (int k = 0; k < STAR_COUNT; k++)
            blit_centered(screen, light_sprite, (k * 97 + i) % DEMO_WIDTH, (k * 53 + i) % DEMO_HEIGHT);
        display_flip();
        times.push_back(bench_thread_us() - begin);
    }
    add_stats(result, "floor_starfield", times);
}

// The wave windows' floor: clear, backdrop, one animation frame onto the
// keyed canvas, seven translucent keyed windows, flip with the dim gamma.
static void time_wave_floor(BenchResult *result)
{
    std::vector<double> times;
    display_gamma = 0.8f;
    for (int i = 0; i < REPEATS / 4; i++) {
        double begin = bench_thread_us();
        SDL_FillRect(screen, nullptr, 0);
        SDL_BlitSurface(wave_backdrop, nullptr, screen, nullptr);
        SDL_BlitSurface(wave_frames[i % WAVE_FRAME_COUNT], nullptr, wave_canvas, nullptr);
        for (int w = -1; w <= 5; w++) {
            SDL_Rect source = WAVE_WINDOW_SOURCE;
            SDL_Rect place = {(Sint16)(WAVE_WINDOW_SPACING * w), (Sint16)(50 + w * 10), 0, 0};
            SDL_UpperBlit(wave_canvas, &source, screen, &place);
        }
        display_flip();
        times.push_back(bench_thread_us() - begin);
    }
    add_stats(result, "floor_wave", times);
}

int bench_child_frames(const char *result_path)
{
    sound_use_offline_output(true);
    clock_virtual = true;
    clock_virtual_ticks = 0;
    if (demo_startup() != 0)
        return 1;
    BenchResult result;
    time_timeline(&result);
    result["software_gamma"] = display_software_gamma ? 1.0 : 0.0;
    time_bare_frames(&result);
    time_gamma(&result);
    time_starfield_floor(&result);
    time_wave_floor(&result);
    bench_result_write(result, result_path);
    demo_shutdown();
    return 0;
}

// The whole track through the sound layer (decode, resample, mix, level
// meter) in device-sized pulls, against the time it plays for.
int bench_child_sound(const char *result_path)
{
    sound_use_offline_output(true);
    clock_virtual = true;
    clock_virtual_ticks = 0;
    if (demo_startup() != 0)
        return 1;
    main_loop_frame();   // starts the music
    const int pull = 512;                     // frames, as the device asks
    double begin = bench_thread_us();
    long frames = offline_track_pull(music_stream, pull, (long)(sound_mix_rate() * 600.0), true,
                                     [](const int16_t *, int) {
                                         FSOUND_GetCurrentLevels(music_channel, &level_left, &level_right);
                                     });
    BenchResult result;
    result["sound_cpu_us"] = bench_thread_us() - begin;
    result["sound_seconds"] = frames / sound_mix_rate();
    bench_result_write(result, result_path);
    demo_shutdown();
    return 0;
}
