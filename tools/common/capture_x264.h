// The video's H.264 settings as ffmpeg arguments: the capture encodes with
// them, and the benchmark's encoder-alone floor uses the same.
#pragma once

#define CAPTURE_X264_ARGS                                                                              \
    "-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-colorspace", "bt709", "-color_primaries", \
        "bt709", "-color_trc", "bt709", "-color_range", "tv"
