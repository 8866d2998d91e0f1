#pragma once

// The plug-in's exit codes: the program reads only standard output, the codes are for the operator
// and for scripts that call the plug-in directly.
enum class LookupStatus
{
    Found = 0,
    NotFound = 1,
    Failed = 2,
};
