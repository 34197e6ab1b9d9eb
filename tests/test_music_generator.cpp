// The music generator is deterministic: a second run synthesizes the whole
// track again and writes the very same bytes, and leaves no temporary file.
#include "test_support.h"
#include <filesystem>
#include <gtest/gtest.h>

TEST(MusicGenerator, WritesTheSameBytesEveryRun)
{
    std::string track = test_read_file(test_data_dir() + "/kivurel.mp3");
    ASSERT_FALSE(track.empty()) << "no " << test_data_dir() << "/kivurel.mp3";
    std::string dir = test_temp_dir("music");
    RunResult run = test_run({test_tool("music/kivurel_music"), dir + "/again.mp3"}, dir, {}, 600.0);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(test_read_file(dir + "/again.mp3") == track);
    EXPECT_FALSE(std::filesystem::exists(dir + "/again.mp3.part")) << "the temporary file is left behind";
}
