// Where the running program is: the tools find the files installed or
// built beside them from here.
#pragma once
#include <string>

// The folder that holds the running binary ("/usr/libexec/kivurel"), or "."
// when the system cannot tell.
std::string program_directory(void);
