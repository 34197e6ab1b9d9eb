// The music stream: the track read whole into memory and played from there,
// and the beat flash of the screen gamma.
#pragma once
#include "sound/fsound.h"
#include <cstdint>

const int MUSIC_MIX_RATE = 22500;        // Hz, the sound layer's output
const int MUSIC_SOFTWARE_CHANNELS = 64;

extern FSOUND_STREAM *music_stream;
extern int music_channel;        // negative until a start of playback succeeded
extern char *music_data;         // the whole music file
extern int music_length;         // bytes
extern float level_left;         // 0 to 1 of full scale, written by the level query
extern float level_right;

bool init_sound(void);           // false when no sound output can be had
bool load_music(void);           // false when "kivurel.mp3" cannot be opened
void start_music(void);
void update_beat_flash(void);
void close_music(void);

// The screen's gamma with the flash lit and dim.
const float BEAT_FLASH_GAMMA_LIT = 1.0f;
const float BEAT_FLASH_GAMMA_DIM = 0.8f;

// Whether a beat level lights the screen: above 15 of 18.
bool beat_flash_lit(double beat_level);
// The flash's loudness of a pair of channel levels (0 to 1 of full scale),
// in double precision as the rule compares it.
double beat_flash_level(float left, float right);
