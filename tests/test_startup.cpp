// The real demo binary, headless: every way start-up can fail, and the
// signals that end a run through the normal shutdown.
#include "test_support.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

static RunResult run_demo(const std::string &dir, std::vector<std::string> env = {},
                          int signal_number = 0, const RunCondition &signal_when = nullptr)
{
    return test_run({test_binary()}, dir, env, 60.0, signal_number, signal_when);
}

TEST(Startup, MissingMusicFileSaysSoAndLoadsNothing)
{
    RunResult r = run_demo(test_temp_dir("empty"));
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Error!\nFile Not Found\n");
}

TEST(Startup, NoSoundOutputEndsSilentlyWithStatus1)
{
    RunResult r = run_demo(test_data_dir(), {"SDL_AUDIODRIVER=no-such-driver"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
}

TEST(Startup, NoVideoDriverReportsSdlsReason)
{
    RunResult r = run_demo(test_data_dir(), {"SDL_VIDEODRIVER=no-such-driver"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind("Unable to init SDL: ", 0), 0u) << r.out;
    EXPECT_EQ(r.out.back(), '\n');
}

TEST(Startup, MissingPictureDirectoryIsReportedOnce)
{
    std::string dir = test_temp_dir("nogfx");
    ASSERT_EQ(system(("ln -s '" + test_data_dir() + "/kivurel.mp3' '" + dir + "/kivurel.mp3'").c_str()), 0);
    RunResult r = run_demo(dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Error!\nThe picture directory GFX/ was not found in the working directory.\n");
}

TEST(Startup, EveryMissingPictureIsNamedWithTheReason)
{
    std::string dir = test_linked_data("data");
    std::string gfx = dir + "/GFX/";
    ASSERT_EQ(system(("rm '" + gfx + "kei7.png' '" + gfx + "parafont.png' '" + gfx + "ruohis.png'").c_str()), 0);
    std::ofstream(gfx + "ruohis.png") << "not a picture";
    RunResult r = run_demo(dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind("Error!\n3 picture files could not be loaded:\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("  GFX/kei7.png: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  GFX/ruohis.png: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  GFX/parafont.png: "), std::string::npos) << r.out;
}

TEST(Startup, SignalsEndTheDemoThroughTheNormalShutdown)
{
    for (int sig : {SIGTERM, SIGINT}) {
        RunResult r = run_demo(test_data_dir(), {}, sig, test_after_seconds(3.0));
        EXPECT_FALSE(r.timed_out) << "signal " << sig;
        EXPECT_EQ(r.status, 0) << "signal " << sig << "\n" << r.err;
        EXPECT_EQ(r.out, "") << "signal " << sig;
    }
}
