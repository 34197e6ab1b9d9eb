// How the screen is presented: SDL's software path on X11 without a GPU,
// SDL's own choice everywhere else, and flips paced on the software path.
#include "display/display_presentation.h"
#include "test_support.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

TEST(DisplayPresentation, SoftwareOnlyOnX11WithoutAGpu)
{
    struct Case {
        const char *video_driver, *x_display;
        bool gpu, software;
    } cases[] = {
        {nullptr, ":0", false, true},    {"", ":1", false, true},       {"x11", ":0", false, true},
        {nullptr, ":0", true, false},    {"x11", ":0", true, false},    {"wayland", ":0", false, false},
        {"dummy", ":0", false, false},   {nullptr, nullptr, false, false}, {nullptr, "", false, false},
        {"x11", nullptr, false, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(display_software_presentation_wanted(c.video_driver, c.x_display, c.gpu), c.software)
            << (c.video_driver ? c.video_driver : "unset") << " " << (c.x_display ? c.x_display : "unset") << " gpu "
            << c.gpu;
}

// SDL's variables after the choice on an X11 display, with the user's own
// SDL_RENDER_DRIVER (nullptr: unset) in place; each run in a child, as the
// choice changes the environment and the pacing.
struct ChoiceReport {
    char render_driver[16];
    char acceleration[8];
    bool paced;
};

static ChoiceReport choice_on_x11(const char *user_render_driver)
{
    ChoiceReport r{"", "", false};
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
    setenv("DISPLAY", ":0", 1);
    user_render_driver ? setenv("SDL_RENDER_DRIVER", user_render_driver, 1) : unsetenv("SDL_RENDER_DRIVER");
    display_choose_presentation();
    const char *driver = getenv("SDL_RENDER_DRIVER"), *acceleration = getenv("SDL_FRAMEBUFFER_ACCELERATION");
    snprintf(r.render_driver, sizeof r.render_driver, "%s", driver ? driver : "unset");
    snprintf(r.acceleration, sizeof r.acceleration, "%s", acceleration ? acceleration : "unset");
    r.paced = display_paced_flips;
    return r;
}

TEST(DisplayPresentation, WithoutAGpuX11PresentsInSoftwareKeepingTheUsersRenderer)
{
    if (display_gpu_render_node())
        GTEST_SKIP() << "this machine has a GPU render node: SDL's own choice stands";
    struct Case {
        const char *user, *render_driver;
        bool paced;
    } cases[] = {{nullptr, "software", true}, {"opengl", "opengl", false}};
    for (const Case &c : cases) {
        ChoiceReport r = test_in_child<ChoiceReport>([&] { return choice_on_x11(c.user); }, {"", "", false});
        EXPECT_STREQ(r.render_driver, c.render_driver);
        EXPECT_STREQ(r.acceleration, "0");
        EXPECT_EQ(r.paced, c.paced);
    }
}

TEST(DisplayPresentation, PacedFlipsComeNoFasterThanTheRate)
{
    const int flips = 7;
    display_paced_flips = true;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < flips; ++i)
        display_pace_flip();
    std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
    display_paced_flips = false;
    EXPECT_GE(taken.count(), (flips - 1) / (double)DISPLAY_PACED_HZ - 0.001);
}
