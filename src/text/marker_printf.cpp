// printf-style marker font output. Every form formats into one shared
// buffer, so none of them may be entered again while another runs.
#include "text/marker_font.h"

#include <cstdarg>
#include <cstdio>

enum { FORMAT_BUFFER_SIZE = 1024 };  // bytes; a formatted text keeps at most 1023 characters

static char format_buffer[FORMAT_BUFFER_SIZE];

// Returns the shared buffer, so the text holds only until the next call. The caller starts and
// ends the argument list.
static const char *format_text(const char *format, va_list args)
{
    // Longer output is cut: of 1500 characters the first 1023 remain.
    vsnprintf(format_buffer, FORMAT_BUFFER_SIZE, format, args);
    // The result of vsnprintf is not checked; this guarantees an end for the string functions that
    // follow, even after a formatting error.
    format_buffer[FORMAT_BUFFER_SIZE - 1] = '\0';
    return format_buffer;
}

void font_printf(SDL_Surface *dest, MarkerFont *font, int x, int y, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const char *text = format_text(format, args);
    // The arguments can be released before drawing, since the finished text lies in the buffer.
    va_end(args);
    font_put_string(dest, font, x, y, text);
}

// The font is looked up when the text is drawn, so one must be current by then; this holds for
// each _cur form.
void font_printf_cur(SDL_Surface *dest, int x, int y, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const char *text = format_text(format, args);
    va_end(args);
    font_put_string_cur(dest, x, y, text);
}

void font_printf_left(SDL_Surface *dest, MarkerFont *font, int y, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const char *text = format_text(format, args);
    va_end(args);
    font_put_left(dest, font, y, text);
}

void font_printf_left_cur(SDL_Surface *dest, int y, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const char *text = format_text(format, args);
    va_end(args);
    font_put_left_cur(dest, y, text);
}

void font_printf_centered(SDL_Surface *dest, MarkerFont *font, int y, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const char *text = format_text(format, args);
    va_end(args);
    // Alignment measures the formatted text, not the format string: 100 pixels of text on a
    // 320-pixel surface start at 160 - 50 = 110.
    font_put_centered(dest, font, y, text);
}

void font_printf_centered_cur(SDL_Surface *dest, int y, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const char *text = format_text(format, args);
    va_end(args);
    font_put_centered_cur(dest, y, text);
}

void font_printf_right(SDL_Surface *dest, MarkerFont *font, int y, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const char *text = format_text(format, args);
    va_end(args);
    // The same text would start at 320 - 100 - 1 = 219.
    font_put_right(dest, font, y, text);
}

void font_printf_right_cur(SDL_Surface *dest, int y, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const char *text = format_text(format, args);
    va_end(args);
    font_put_right_cur(dest, y, text);
}

// The gaps come from the spaces in the formatted text, including those brought in by arguments or
// field widths. Text without a space, or too wide to stretch, starts at column 0 unstretched.
void font_printf_justified(SDL_Surface *dest, MarkerFont *font, int y, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const char *text = format_text(format, args);
    va_end(args);
    font_put_justified(dest, font, y, text);
}

void font_printf_justified_cur(SDL_Surface *dest, int y, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const char *text = format_text(format, args);
    va_end(args);
    font_put_justified_cur(dest, y, text);
}
