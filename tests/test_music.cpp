// The generated track against the timeline it has to carry, judged by the
// music tool's own check: its length, no clipping, and the beat flash it
// drives through the sound layer's level meter, read 100 times a second as
// the demo reads it.
#include "test_mp3.h"
#include "test_support.h"
#include <cstdio>
#include <gtest/gtest.h>

static std::string music_tool(void)
{
    return test_tool("music/kivurel_music");
}

TEST(MusicTrack, MeetsEveryGoalOfTheCheck)
{
    RunResult run = test_run({music_tool(), "--check", test_data_dir() + "/kivurel.mp3"}, "", {}, 300.0);
    std::printf("%s", run.out.c_str());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("\nall goals met\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("MISSED"), std::string::npos) << run.out;
}

// The check itself fails a track that does not carry the flash: a second of
// a quiet tone neither lasts nor lights the screen.
TEST(MusicTrack, CheckFailsATrackThatMissesItsGoals)
{
    std::string dir = test_temp_dir("music-check");
    std::vector<unsigned char> mp3 = test_tone_mp3(44100, 1.0, 330.0, 0.2);
    std::string path = dir + "/short.mp3";
    ASSERT_TRUE(test_write_file(path, std::string(mp3.begin(), mp3.end())));
    RunResult run = test_run({music_tool(), "--check", path}, "", {}, 300.0);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("GOALS MISSED"), std::string::npos) << run.out;
}
