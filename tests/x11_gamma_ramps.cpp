// The gamma ramps a real X display gets over the whole timeline, read back
// from SDL right after every SDL_SetGamma the demo makes with
// KIVUREL_GAMMA=hardware; and, by default, no SDL_SetGamma at all and ramps
// that stay as they were. Runs on SDL's x11 driver under Xvfb and openbox
// (x11_session.sh), where SDL sets the ramp through the window's colour
// map. The program is linked with --wrap=SDL_SetGamma, so each of the
// demo's calls passes through here.
#include "driver/demo.h"
#include "display/display.h"
#include "sound/sound_offline.h"
#include "test_support.h"
#include "timeline_run.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

extern "C" int __real_SDL_SetGamma(float red, float green, float blue);

namespace {

struct RampReport {
    int startup_status;
    int calls;               // SDL_SetGamma calls
    int refused;             // calls the display did not take
    int not_clamped;         // the value handed to SDL is not max(requested, 0)
    int wrong;               // ramps read back that are not the curve of the value
    float first_wrong_time;  // centiseconds
    float first_wrong_requested;
    bool first_wrong_monotonic;
    int dim, neutral;        // proper ramps of the beat flash's 0.8 and 1.0
    int negative;            // requests below 0, each read back all black
    bool shutdown_neutral;   // the last call: 1.0 and an identity ramp
    bool software_gamma;     // the demo fell back to software gamma
    int frames;
    int ramps_changed;       // frames after which the ramps read back differ from start-up's
};

bool recording = false;
RampReport report;
Uint16 startup_ramps[3][256];   // read back before the first frame

bool ramps_as_at_startup(void)
{
    Uint16 now[3][256];
    return SDL_GetGammaRamp(now[0], now[1], now[2]) == 0 && memcmp(now, startup_ramps, sizeof now) == 0;
}

// SDL's curve for one gamma value: black at 0, identity at 1.0.
int ramp_value(float gamma, int i)
{
    if (gamma <= 0.0f)
        return 0;
    if (gamma == 1.0f)
        return (i << 8) | i;
    return std::min(65535, (int)(pow(i / 256.0, 1.0 / gamma) * 65535.0 + 0.5));
}

bool is_curve(const Uint16 *ramp, float gamma)
{
    for (int i = 0; i < 256; i++)
        if (std::abs(ramp[i] - ramp_value(gamma, i)) > 2)  // float against double
            return false;
    return true;
}

bool is_monotonic(const Uint16 *ramp)
{
    for (int i = 1; i < 256; i++)
        if (ramp[i] < ramp[i - 1])
            return false;
    return true;
}

void note_wrong_ramp(const Uint16 *ramp, float requested)
{
    if (report.wrong++ == 0) {
        report.first_wrong_time = demo_time;
        report.first_wrong_requested = requested;
        report.first_wrong_monotonic = is_monotonic(ramp);
    }
}

// Called right after each SDL_SetGamma, from inside display_set_gamma,
// which has already stored the requested value in display_gamma.
void check_ramp(float handed, int result)
{
    float requested = display_gamma;
    report.calls++;
    report.refused += result != 0;
    report.not_clamped += handed != (requested > 0.0f ? requested : 0.0f);
    Uint16 red[256], green[256], blue[256];
    bool proper = result == 0 && SDL_GetGammaRamp(red, green, blue) == 0 && is_curve(red, handed) &&
                  is_curve(green, handed) && is_curve(blue, handed);
    if (!proper)
        note_wrong_ramp(red, requested);
    report.dim += proper && requested == 0.8f;
    report.neutral += proper && requested == 1.0f;
    report.negative += proper && requested < 0.0f;
    report.shutdown_neutral = proper && requested == 1.0f;
}

}  // namespace

extern "C" int __wrap_SDL_SetGamma(float red, float green, float blue)
{
    int result = __real_SDL_SetGamma(red, green, blue);
    if (recording)
        check_ramp(red, result);
    return result;
}

namespace {

// The demo on a virtual clock of a frame every step_ms, the sound pulled
// offline frame by frame as the capture tool does, so the beat flash is
// the same every run. Waiting for the display's refresh, or smooth
// scaling, would only slow the virtual clock down.
RampReport run_timeline(const char *gamma_mode, int step_ms)
{
    report = RampReport{};
    report.startup_status = -1;
    if (chdir(test_data_dir().c_str()) != 0)
        return report;
    setenv("KIVUREL_GAMMA", gamma_mode, 1);
    setenv("SDL12COMPAT_SYNC_TO_VBLANK", "0", 1);
    setenv("SDL12COMPAT_SCALE_METHOD", "nearest", 1);
    sound_use_offline_output(true);
    recording = true;
    std::vector<int16_t> audio;
    TimelinePlan plan;
    plan.step = [step_ms](int) { return (uint32_t)step_ms; };
    plan.after_startup = [] { SDL_GetGammaRamp(startup_ramps[0], startup_ramps[1], startup_ramps[2]); };
    plan.after_frame = [&audio, step_ms](int) {
        report.frames++;
        report.ramps_changed += !ramps_as_at_startup();
        int samples = sound_mix_rate() * step_ms / 1000;
        audio.resize((size_t)samples * 2);
        sound_render(audio.data(), samples);
        report.software_gamma = display_software_gamma;
    };
    report.startup_status = timeline_run(plan).startup_status;
    return report;
}

void require_x11(void)
{
    const char *driver = getenv("SDL_VIDEODRIVER");
    ASSERT_TRUE(driver && std::string(driver) == "x11" && getenv("DISPLAY"))
        << "run this under an X server with SDL_VIDEODRIVER=x11 (x11_session.sh does)";
}

}  // namespace

// With KIVUREL_GAMMA=hardware, as SDL 1.2 programs set their gamma.
TEST(X11GammaRamps, EveryRampReadBackIsTheCurveOfItsValue)
{
    require_x11();
    RampReport failed{};
    failed.startup_status = -1;
    RampReport r = test_in_child<RampReport>([] { return run_timeline("hardware", 50); }, failed);
    ASSERT_EQ(r.startup_status, 0);
    EXPECT_FALSE(r.software_gamma) << "the X server took no gamma ramp";
    EXPECT_EQ(r.refused, 0) << "of " << r.calls << " calls";
    EXPECT_EQ(r.not_clamped, 0) << "values handed to SDL other than the request, or 0 for one at or below 0";
    EXPECT_EQ(r.wrong, 0) << "of " << r.calls << " ramps; the first at demo time " << r.first_wrong_time
                          << " for a requested " << r.first_wrong_requested << ", "
                          << (r.first_wrong_monotonic ? "monotonic" : "not even monotonic");
    EXPECT_GT(r.dim, 0);         // the flash, dim
    EXPECT_GT(r.neutral, 1);     // lit, and not only at shutdown
    EXPECT_GT(r.negative, 0);    // the end of the fade
    EXPECT_TRUE(r.shutdown_neutral);
    printf("%d ramps read back: %d at 0.8, %d at 1.0, %d black for values below 0\n", r.calls, r.dim,
           r.neutral, r.negative);
}

// By default the gamma goes into the frame: not one SDL_SetGamma, and the
// window's ramps read back after every frame are those it started with. A
// frame every 200 ms still meets the flash, the fade and the end.
TEST(X11GammaRamps, ByDefaultNoRampIsSetAndTheRampsStayAsTheyWere)
{
    require_x11();
    RampReport failed{};
    failed.startup_status = -1;
    RampReport r = test_in_child<RampReport>([] { return run_timeline("", 200); }, failed);
    ASSERT_EQ(r.startup_status, 0);
    EXPECT_EQ(r.calls, 0);
    EXPECT_TRUE(r.software_gamma);
    EXPECT_EQ(r.frames, 960);
    EXPECT_EQ(r.ramps_changed, 0) << "of " << r.frames << " frames";
}
