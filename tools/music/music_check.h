// The check of a finished track: decodes it, runs the sound layer's own level
// meter over it the way the demo does (100 frames a second) and reports, per
// section, how the screen's beat flash follows the kick accents.
#pragma once

// Prints the report; returns true when every goal is met: at least 90% of
// the accents light the screen, under 10% of the frames between them do, no
// frame of the drumless stretches does, a length of 189 to 191 s, no sample
// at full scale.
// With `levels_path`, also writes the mean level of every frame there, one
// "seconds level" line each, for plotting.
bool music_check_file(const char *path, const char *levels_path);
