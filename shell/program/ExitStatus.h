// The exit statuses of the program.
#pragma once

namespace pirokel {

enum ExitStatus : int {
    exitSuccess = 0,         // every path converted or passed over by rule; or Exit
    exitFileFailed = 1,      // a command-line run met a file it could not read or write
    exitNoDisplay = 2,       // started without paths and without a display to wait on
    exitUsage = 2,           // an unknown option, a bad value, or options without a path
    exitWindowNotShaped = 3, // the window could not be cut to its outline
};

}  // namespace pirokel
