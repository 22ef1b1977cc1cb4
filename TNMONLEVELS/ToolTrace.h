#pragma once

// The tool's debug lines: "<file>(<line>) : [<thread id>] <text>" on the debugger output
// (standard error here).
void ToolTrace(const char* sourceFile, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

#define TOOL_TRACE(...) ToolTrace(__FILE__, __LINE__, __VA_ARGS__)
