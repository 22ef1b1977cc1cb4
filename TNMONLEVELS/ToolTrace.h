#pragma once

// The tool's debug lines: "<file>(<line>) : [<thread id>] <text>" on the debugger output
// (dbg_OutputDebugString: standard error unless a sink is installed).
void ToolTrace(const char* sourceFile, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

#define TOOL_TRACE(...) ToolTrace(__FILE__, __LINE__, __VA_ARGS__)
