// The tools' command lines: getopt_long with our own messages, in the
// form every tool writes them.
#pragma once
#include <getopt.h>

enum { TOOL_USAGE_ERROR = -2 };   // from tool_next_option: the message is written

// Writes "PROGRAM: " and the formatted message, then how to get help, to
// standard error. Returns 2, the exit status of a usage error.
int tool_usage_error(const char *program, const char *format, const char *detail);

// The next option from getopt_long, -1 at the end, or TOOL_USAGE_ERROR after
// writing why (a missing value, an unknown option, a stray argument). Each
// `long_options` entry with a value must say so; `short_options` starts
// with ':'.
int tool_next_option(const char *program, int argc, char **argv, const char *short_options,
                     const struct option *long_options);

// A number from `low` to `high`, the whole of `text`.
bool tool_parse_number(const char *text, double low, double high, double *number);
