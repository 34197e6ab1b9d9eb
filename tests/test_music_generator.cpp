// The music generator is deterministic: a second run synthesizes the whole
// track again and writes the very same bytes, and leaves no temporary file.
#include "test_support.h"
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

static std::vector<char> read_all(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(MusicGenerator, WritesTheSameBytesEveryRun)
{
    std::vector<char> track = read_all(test_data_dir() + "/kivurel.mp3");
    ASSERT_FALSE(track.empty()) << "no " << test_data_dir() << "/kivurel.mp3";
    std::string dir = test_temp_dir("music");
    RunResult run = test_run({test_tool("music/kivurel_music"), dir + "/again.mp3"}, dir, {}, 600.0);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(read_all(dir + "/again.mp3") == track);
    std::ifstream part(dir + "/again.mp3.part");
    EXPECT_FALSE(part.good()) << "the temporary file is left behind";
}
