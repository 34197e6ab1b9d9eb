/*
 * Wraps getopt_long and strtod so that bad input ends in one form of message or a plain false.
 */
#include "common/tool_options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

int tool_usage_error(const char *program, const char *format, const char *detail)
{
    fprintf(stderr, "%s: ", program);
    // `format` is used as a printf format, so it must take `detail` as its single string.
    fprintf(stderr, format, detail);
    fprintf(stderr, "\nUsage: %s [OPTION]...\nTry '%s --help' for more information.\n", program, program);
    return 2;
}

int tool_next_option(const char *program, int argc, char **argv, const char *short_options,
                     const struct option *long_options)
{
    opterr = 0;   // our own message instead of getopt's
    // getopt_long keeps its place in the global optind, so callers repeat this call with the same
    // argv.
    int option = getopt_long(argc, argv, short_options, long_options, nullptr);
    if (option == ':')
        tool_usage_error(program, "option '%s' needs a value", argv[optind - 1]);
    else if (option == '?')
        tool_usage_error(program, "unknown option '%s'", argv[optind - 1]);
    else if (option == -1 && optind < argc)
        tool_usage_error(program, "unexpected argument '%s'", argv[optind]);
    else
        return option;
    return TOOL_USAGE_ERROR;
}

bool tool_parse_number(const char *text, double low, double high, double *number)
{
    char *end;
    errno = 0;
    double value = strtod(text, &end);
    // end == text catches text without a number, *end catches "12x", and errno catches overflow;
    // `number` is untouched on failure.
    if (end == text || *end != '\0' || errno != 0 || !std::isfinite(value) || value < low || value > high)
        return false;
    *number = value;
    return true;
}
