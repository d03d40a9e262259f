/* The file argument of a whole command line (program name first), as the program and the
   shell both find it: the program to hand a second start's line over, the shell to open it. */
#ifndef COMMANDLINE_H
#define COMMANDLINE_H

#include <string.h>

/* The rest of the line after the blanks that follow "/p" standing as a word of its own (at the
   start or after a blank, and followed by a blank or the end: a URL such as ".../pub/x.kvc"
   holds "/p" but no switch); else after a quoted program name and any white space; else after
   the program name and its blanks. Null when nothing is left, when "/p" or an unquoted program
   name has no blank after it, or when the program name's quote is not closed. */
static inline const char* CommandLineArgument(const char* line)
{
    const char* p;
    const char* blank;
    if (!line || !line[0])
        return 0;
    for (p = strstr(line, "/p"); p; p = strstr(p + 1, "/p"))
        if ((p == line || p[-1] == ' ') && (p[2] == '\0' || p[2] == ' '))
            break;
    if (p || line[0] != '"') {
        blank = strchr(p ? p : line + 1, ' ');
        if (!blank)
            return 0;
        while (*blank == ' ')
            ++blank;
        return *blank ? blank : 0;
    }
    p = strchr(line + 1, '"');
    if (!p)
        return 0;
    for (++p; *p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\v' || *p == '\f'; ++p) {
    }
    return *p ? p : 0;
}

#endif
