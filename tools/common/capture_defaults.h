// What the capture makes when nothing else is asked for, and what the
// benchmark measures it at: its frames, and the raw frames ffmpeg reads
// back for the encoder's floor, are of this size and rate.
#pragma once

const double CAPTURE_DEFAULT_FPS = 60.0;   // frames per second
enum {
    CAPTURE_DEFAULT_WIDTH = 1280,          // pixels: each of the demo's doubled
    CAPTURE_DEFAULT_HEIGHT = 800,
};
