#pragma once

// What quindrelo-cli tells the shell, the same for every command.
enum class ExitCode : int {
    Success = 0,
    Failure = 1,  // the work failed or was refused: the reason is on standard error
    BadUsage = 2, // the command line does not fit the command: nothing was done
};
